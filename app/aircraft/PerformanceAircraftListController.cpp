#include "app/aircraft/PerformanceAircraftListController.h"

#include <algorithm>
#include <filesystem>

#include "app/aircraft/Aircraft.h"
#include "app/aircraft/ProfilePerformancesViewController.h"
#include "pelindor/aircraft/AircraftInfo.h"
#include "platform/ui/UINavigationController.h"

PerformanceAircraftListController::PerformanceAircraftListController(ProfilePerformancesViewController* detail)
    : detail_(detail)
{
    setTitle(NSString::stringWithUTF8String("Aircraft"));
}

void PerformanceAircraftListController::registerInStoryboard(UIStoryboard* storyboard)
{
    ProfilePerformancesViewController::registerInStoryboard(storyboard);
    storyboard->registerViewController(kSplitIdentifier, [storyboard] {
        auto split = makeRef<UISplitViewController>();
        Ref<UIViewController> made =
            storyboard->instantiateViewControllerWithIdentifier(ProfilePerformancesViewController::kStoryboardIdentifier);
        auto* detail = static_cast<ProfilePerformancesViewController*>(made.get());
        auto list = makeRef<PerformanceAircraftListController>(detail);
        split->setDelegate(detail);
        split->setViewControllers({makeRef<UINavigationController>(list), makeRef<UINavigationController>(made)});
        return Ref<UIViewController>(split);
    });
}

void PerformanceAircraftListController::viewWillAppear(bool animated)
{
    UITableViewController::viewWillAppear(animated);
    names_.clear();
    std::error_code error;
    if (NSString* list = Aircraft::aircraftListPath())
        for (const auto& entry : std::filesystem::directory_iterator(list->text(), error))
            if (entry.is_directory() && !entry.path().filename().string().starts_with("."))
                names_.push_back(entry.path().filename().string());
    std::sort(names_.begin(), names_.end());
    tableView()->reloadData();
}

Ref<UITableViewCell> PerformanceAircraftListController::tableView_cellForRowAtIndexPath(UITableView*,
                                                                                        NSIndexPath* indexPath)
{
    auto cell = makeRef<UITableViewCell>(UITableViewCellStyleDefault, "");
    cell->textLabel()->setText(NSString::stringWithUTF8String(names_[static_cast<size_t>(indexPath->row())].c_str()));
    return cell;
}

void PerformanceAircraftListController::tableView_didSelectRowAtIndexPath(UITableView* tableView,
                                                                          NSIndexPath* indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    NSString* list = Aircraft::aircraftListPath();
    if (!list || !detail_)
        return;
    if (UINavigationController* navigation = detail_->navigationController())
        navigation->popToRootViewControllerAnimated(false);
    detail_->setParentKeyPath("performance");
    detail_->setTitle(NSString::stringWithUTF8String(names_[static_cast<size_t>(indexPath->row())].c_str()));
    detail_->setDetailInfo(list->text() + "/" + names_[static_cast<size_t>(indexPath->row())] + "/" +
                           AircraftInfo::kGeneralFileName);
}
