#include "app/navplan/LocationEditor.h"

#include "app/navplan/FlightLogValues.h"
#include "app/navplan/TimeController.h"
#include "app/sensors/SensorsGeodesy.h"
#include "app/common/Units.h"
#include "pelindor/aerodata/CoordinatesManager.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIFont.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"

namespace {

using V = FlightLogValues;

constexpr double kFeetPerMetre = 3.2808399;
constexpr long kFixedDetailRows = 2;  // name and elevation
constexpr double kDetailFontSize = 14;

Ref<UITextField> identifierField()
{
    Ref<UITextField> field = makeRef<UITextField>();
    field->setBorderStyle(UITextBorderStyleRoundedRect);
    return field;
}

std::string textOr(const NSDictionary* record, const char* key, const std::string& missing)
{
    const Ref<NSString> text = V::stringIn(record, key);
    return text ? text->text() : missing;
}

}  // namespace

Ref<LocationEditor> LocationEditor::tempController()
{
    return makeRef<LocationEditor>();
}

LocationEditor::LocationEditor()
    : TimeLogFieldEditor("#ICAO code", identifierField(), 31), locationField_(dynamic_cast<UITextField*>(field()))
{
    locationField_->setDelegate(this);
}

Ref<NSArray> LocationEditor::detailsKeys()
{
    Ref<NSMutableArray> keys = NSMutableArray::arrayWithCapacity(5);
    for (const char* key : {"waypoint_name", "waypoint_elevation", "1_waypoint_coord", "2_waypoint_coord", "3_waypoint_coord"})
        keys->addObject(nsString(key));
    return keys;
}

void LocationEditor::loadValue()
{
    locationField_->setText(nsString(textOr(attachedLocation_.get(), "waypoint_id", "")));
    // A bare identifier is completed from the aerodrome database.
    if (attachedLocation_ && !V::objectIn(attachedLocation_.get(), "waypoint_name"))
        attachedLocation_ = timeController()->waypointFromID(locationField_->text());
}

void LocationEditor::textFieldDidEndEditing(UITextField*)
{
    takeTypedIdentifier();
}

void LocationEditor::takeTypedIdentifier()
{
    const Ref<NSString> typed = locationField_->text() ? locationField_->text()->uppercaseString() : nsString("");
    attachedLocation_ = typed->text().empty() ? nullptr : timeController()->waypointFromID(typed.get());
    locationField_->setText(typed);
    table()->reloadData();
}

void LocationEditor::storeValue()
{
    if (locationField_->isEditing())
        locationField_->resignFirstResponder();  // ends the edit: the typed identifier is taken
    else
        takeTypedIdentifier();
    if (isArrival_)
        timeController()->setArrival(attachedLocation_);
    else
        timeController()->setDeparture(attachedLocation_);
}

long LocationEditor::tableView_numberOfRowsInSection(UITableView* tableView, long section)
{
    if (section == 0)
        return TimeLogFieldEditor::tableView_numberOfRowsInSection(tableView, section);
    BaseAutoreleasePool pool;
    return kFixedDetailRows + static_cast<long>(CoordinatesManager::sharedManager()->fieldCount());
}

Ref<NSString> LocationEditor::tableView_titleForHeaderInSection(UITableView* tableView, long section)
{
    return section == 0 ? TimeLogFieldEditor::tableView_titleForHeaderInSection(tableView, section)
                        : localized("#Airport details");
}

Ref<UITableViewCell> LocationEditor::tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath)
{
    if (indexPath->section() == 0)
        return TimeLogFieldEditor::tableView_cellForRowAtIndexPath(tableView, indexPath);
    Ref<UITableViewCell> cell = tableView->dequeueReusableCellWithIdentifier("locationCell");
    if (!cell)
        cell = makeRef<UITableViewCell>(UITableViewCellStyleValue1, "locationCell");
    const long row = indexPath->row();
    BaseAutoreleasePool pool;
    std::string label;
    if (row < kFixedDetailRows) {
        label = localized(row == 0 ? "waypoint_name" : "waypoint_elevation")->text();
    } else if (const BaseString* field =
                   CoordinatesManager::sharedManager()->fieldLabel(static_cast<uint32_t>(row - kFixedDetailRows), false)) {
        label = std::string(field->view());
    }
    cell->textLabel()->setText(nsString(label));
    cell->detailTextLabel()->setText(nsString(detailText(row)));
    // A coordinate component needs most of the value's half of the row.
    cell->detailTextLabel()->setFont(UIFont::systemFontOfSize(kDetailFontSize));
    cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
    return cell;
}

std::string LocationEditor::detailText(long row) const
{
    const NSDictionary* location = attachedLocation_.get();
    if (!location)
        return "-";
    if (row == 0)
        return textOr(location, "waypoint_name", "");
    if (row == 1) {
        const Units& settings = Units::sharedUnits();
        return SensorsGeodesy::formattedAltitude(V::doubleIn(location, "waypoint_elevation") / kFeetPerMetre,
                                                 settings.heightFactor(), settings.heightUnit());
    }
    // Coordinate row i shows field i of the user's coordinate mode.
    const uint32_t fieldIndex = static_cast<uint32_t>(row - kFixedDetailRows);
    const BaseArray* components = CoordinatesManager::sharedManager()->componentsOfCoordinate(
        V::doubleIn(location, "waypoint_latitude"), V::doubleIn(location, "waypoint_longitude"));
    if (!components || fieldIndex >= components->count())
        return "n/a";
    const auto* component = dynamic_cast<const BaseString*>(components->objectAtIndex(fieldIndex));
    return component ? std::string(component->view()) : "n/a";
}
