/*
 * Sizes a bubble from its row count, tries that frame on four sides of a tap and keeps the side
 * whose frame lies most within the parent. The constructor hands the winning frame to the base
 * bubble, turns the arrow to the same side and makes itself the list's data source. The table then
 * asks it for rows, which it builds on demand from the dictionaries in model_.
 */
#include "app/map/MapPopupBubble.h"

#include <algorithm>

#include "app/services/WeatherSourceObjc.h"
#include "pelindor/maprender/WaypointsSymbols.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSStringFromText.h"
#include "qlx/bridge/FoundationBridge.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/draw/BaseImage.h"

namespace {

// A null dictionary gives null, so the result of a failed cast can be passed straight in. The
// pointer is not owning.
NSObject* entry(const NSDictionary* dictionary, const char* name)
{
    return dictionary ? dictionary->objectForKey(nsString(name).get()).get() : nullptr;
}

// The waypoint's symbol as the map draws it.
Ref<UIImage> mapSymbolFor(const NSDictionary* waypoint)
{
    BaseAutoreleasePool pool;
    BaseImage* symbol = WaypointsSymbols::sharedInstance()->imageForWaypoint(baseDictionaryFromNSDictionary(waypoint));
    CGImageRef image = symbol ? symbol->cgImage() : nullptr;
    return image ? UIImage::imageWithCGImage(image) : nullptr;
}

// Both extents are tested, not just the product: frames apart on both axes, say by 10 and 20,
// would give -10 * -20 = 200.
double overlapArea(CGRect a, CGRect b)
{
    const double w = std::min(CGRectGetMaxX(a), CGRectGetMaxX(b)) - std::max(CGRectGetMinX(a), CGRectGetMinX(b));
    const double h = std::min(CGRectGetMaxY(a), CGRectGetMaxY(b)) - std::max(CGRectGetMinY(a), CGRectGetMinY(b));
    return w > 0 && h > 0 ? w * h : 0;
}

}  // namespace

CGRect MapPopupBubble::defaultRect(CGPoint click, int side, std::size_t rows)
{
    // Three rows come to 152 points; no rows still leave the two margins.
    const double height = static_cast<double>(rows) * kRowHeight + 2 * kMargin;
    switch (side) {
    case 0:
        return CGRectMake(click.x - kWidth / 2, click.y + kGap, kWidth, height);
    case 1:
        return CGRectMake(click.x - kWidth / 2, click.y - height - kGap, kWidth, height);
    case 2:
        return CGRectMake(click.x + kGap, click.y - height / 2, kWidth, height);
    case 3:
        return CGRectMake(click.x - kWidth - kGap, click.y - height / 2, kWidth, height);
    default:
        return CGRectZero;
    }
}

int MapPopupBubble::sideForClick(CGPoint click, CGRect parentBounds, std::size_t rows)
{
    int kept = 0;
    // Starting below zero lets side 0 win even when no frame touches the parent, since an area of
    // 0 still beats -1.
    double keptArea = -1;
    for (int side = 0; side < 4; ++side) {
        const double area = overlapArea(defaultRect(click, side, rows), parentBounds);
        if (area > keptArea) {
            kept = side;
            keptArea = area;
        }
    }
    return kept;
}

MapPopupBubble::MapPopupBubble(CGPoint click, CGRect parentBounds, Ref<NSArray> model)
    : UIPopupBubble(defaultRect(click, sideForClick(click, parentBounds, model ? model->count() : 0),
                                model ? model->count() : 0)),
      model_(std::move(model))
{
    // The parameter has been moved from by now, so the count comes from model_. The arguments must
    // match those of the base initialiser, or the arrow would point away from the frame's side.
    setArrowSide(sideForClick(click, parentBounds, model_ ? model_->count() : 0));
    list()->setDataSource(this);
}

long MapPopupBubble::tableView_numberOfRowsInSection(UITableView*, long)
{
    return model_ ? static_cast<long>(model_->count()) : 0;
}

Ref<UITableViewCell> MapPopupBubble::tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath)
{
    Ref<UITableViewCell> cell = tableView->dequeueReusableCellWithIdentifier("Cell");
    if (!cell) {
        cell = makeRef<UITableViewCell>(UITableViewCellStyleDefault, "Cell");
        cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
        cell->setBackgroundColor(UIColor::clearColor());
        cell->textLabel()->setTextColor(UIColor::lightGrayColor());
    }
    // An element that is no dictionary becomes null here, and the lookups below then find nothing.
    auto* result = dynamic_cast<NSDictionary*>(model_->peekObjectAtIndex(static_cast<std::size_t>(indexPath->row())));
    Ref<NSString> text;
    Ref<UIImage> image;
    // The station is tried first, so a result that also has its own waypoint_id still shows as a
    // station.
    if (auto* station = dynamic_cast<NSDictionary*>(entry(result, "weatherStation"))) {
        text = Ref<NSString>(dynamic_cast<NSString*>(entry(station, "waypoint_id")));
        image = Ref<UIImage>(WeatherSourceObjc::sharedSource()->getWeatherSymbolByID(text.get()));
    } else if (auto* identifier = dynamic_cast<NSString*>(entry(result, "waypoint_id"))) {
        text = Ref<NSString>(identifier);
        image = mapSymbolFor(result);
    } else if (entry(result, "notams")) {
        text = nsString("NOTAM");
        image = UIImage::imageNamed("warning_yellow@2x.png");
    }
    // Set even when null: a reused cell would otherwise keep the text and symbol of its former
    // row.
    cell->textLabel()->setText(text);
    cell->imageView()->setImage(image);
    return cell;
}
