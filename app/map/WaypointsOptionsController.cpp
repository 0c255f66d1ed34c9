#include "app/map/WaypointsOptionsController.h"

#include "app/common/RunwayFilter.h"
#include "app/common/SettingKeys.h"
#include "app/common/Units.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"

namespace {

// The runway filter's current choice; an index out of its range shows nothing.
std::string runwayFilterText()
{
    const long long index = Units::sharedUnits().integerForKey(SettingKeys::kRunwaysFilterKey);
    const std::vector<std::string>& values = RunwayFilter::values();
    return index >= 0 && index < static_cast<long long>(values.size()) ? values[static_cast<std::size_t>(index)]
                                                                        : std::string();
}

std::function<Ref<UIViewController>()>& runwayFilterController()
{
    // Never destroyed: installed once at start-up, asked until the process ends.
    static std::function<Ref<UIViewController>()>& make = *new std::function<Ref<UIViewController>()>();
    return make;
}

}  // namespace

void WaypointsOptionsController::setRunwayFilterController(std::function<Ref<UIViewController>()> make)
{
    runwayFilterController() = std::move(make);
}

Ref<WaypointsOptionsController> WaypointsOptionsController::tempWaypointsOptionsController()
{
    return makeRef<WaypointsOptionsController>();
}

// The screen's own texts are shown as they stand.
WaypointsOptionsController::WaypointsOptionsController() { setTitle(nsString("Waypoints options")); }

void WaypointsOptionsController::viewWillAppear(bool animated)
{
    UITableViewController::viewWillAppear(animated);
    // Back from the runway filter, the row shows the new choice.
    tableView()->reloadData();
}

Ref<NSString> WaypointsOptionsController::tableView_titleForHeaderInSection(UITableView*, long section)
{
    return section == 0 ? nsString("Aerodromes options") : nullptr;
}

Ref<UITableViewCell> WaypointsOptionsController::tableView_cellForRowAtIndexPath(UITableView* table,
                                                                                NSIndexPath*)
{
    Ref<UITableViewCell> cell = table->dequeueReusableCellWithIdentifier("AirfieldFilterCell");
    if (!cell)
        cell = makeRef<UITableViewCell>(UITableViewCellStyleValue1, "AirfieldFilterCell");
    cell->textLabel()->setText(nsString("Aerodromes filter"));
    cell->detailTextLabel()->setText(nsString(runwayFilterText()));
    cell->imageView()->setImage(UIImage::imageNamed("Airfields filter"));
    cell->setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
    return cell;
}

void WaypointsOptionsController::tableView_didSelectRowAtIndexPath(UITableView* table, NSIndexPath* indexPath)
{
    table->deselectRowAtIndexPath(indexPath, true);
    UINavigationController* navigation = navigationController();
    if (!navigation || navigation->topViewController() != this || !runwayFilterController())
        return;
    navigation->pushViewController(runwayFilterController()(), true);
}
