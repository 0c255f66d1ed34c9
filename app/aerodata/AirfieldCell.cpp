#include "app/aerodata/AirfieldCell.h"

#include "app/aerodata/WaypointRecord.h"
#include "app/aerodata/RunwayVocabulary.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/ui/UIFont.h"
#include "qlx/localisation/BaseLocalizationManager.h"

namespace {

Ref<UILabel> typeLineLabel(CGRect frame, Ref<UIColor> color)
{
    Ref<UILabel> label = makeRef<UILabel>(frame);
    label->setFont(UIFont::systemFontOfSize(12));
    label->setTextColor(std::move(color));
    label->setBackgroundColor(UIColor::clearColor());
    return label;
}

} // namespace

AirfieldCell::AirfieldCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : WaypointCell(style, std::move(reuseIdentifier), StandardControlsOnly {})
{
    makeCustomControl();
}

void AirfieldCell::makeCustomControl()
{
    Ref<UILabel> caption = typeLineLabel(CGRectMake(45, 22, 76, 16), UIColor::lightGrayColor());
    caption->setText(localizedNSString(nsString("kMainRunway").get()));
    Ref<UILabel> value = typeLineLabel(CGRectMake(120, 22, 200, 16), UIColor::whiteColor());
    contentView()->addSubview(caption);
    contentView()->addSubview(value);
    setTypeLine(caption, value);
}

void AirfieldCell::updateWithWaypoint(const NSDictionary* waypoint, const NSDictionary* typeNames)
{
    type()->setText(localizedNSString(nsString("kNA").get()));
    WaypointCell::updateWithWaypoint(waypoint, typeNames);
    Ref<NSObject> listed = waypoint ? waypoint->objectForKey(nsString("waypoint_runways").get()) : Ref<NSObject>();
    auto* runways = dynamic_cast<const NSArray*>(listed.get());
    if (!runways || runways->count() == 0)
        return;
    auto* first = dynamic_cast<const NSDictionary*>(runways->objectAtIndex(0).get());
    if (!first)
        return;
    type()->setText(nsString(WaypointRecord::text(first, "rw_id") + ", " +
                       RunwayVocabulary::formattedWithUnitRunwayLength(WaypointRecord::integer(first, "len_ft"),
                                                                      WaypointRecord::integer(first, "wid_ft")) +
                       ", " + RunwayVocabulary::surfaceForSurfaceID(WaypointRecord::integer(first, "sfc_ty"))));
}
