#include "app/shell/RunwayFilterController.h"

#include "app/common/RunwayFilter.h"
#include "app/shell/SettingsController.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UISwitch.h"
#include "platform/ui/UITableViewCell.h"

namespace {

std::function<void()>& filterChanged()
{
    // Never destroyed: the map's hook lives as long as the process.
    static std::function<void()>& action = *new std::function<void()>();
    return action;
}

}  // namespace

RunwayFilterController* RunwayFilterController::sharedController()
{
    // Never destroyed: readers on any thread may hold it until exit.
    static RunwayFilterController* const shared = [] {
        auto* controller = new RunwayFilterController();
        controller->retain();
        return controller;
    }();
    return shared;
}

const std::vector<std::string>& RunwayFilterController::values() { return RunwayFilter::values(); }

void RunwayFilterController::setFilterChanged(std::function<void()> action) { filterChanged() = std::move(action); }

int RunwayFilterController::getMinimumSizeForSetting(int index) const
{
    return RunwayFilter::getMinimumSizeForSetting(index);
}

RunwayFilterController::RunwayFilterController()
{
    setTitle(NSString::stringWithUTF8String("Runways filter"));
    setSettingName(SettingsController::kRunwaysFilterKey);
    setValues(values());
}

void RunwayFilterController::viewDidLoad()
{
    MultivaluesSettingController::viewDidLoad();
    pavedOnlyCell_ = makeRef<UITableViewCell>(UITableViewCellStyleDefault, "pavedOnly");
    pavedOnlyCell_->setSelectionStyle(UITableViewCellSelectionStyleNone);
    pavedOnlyCell_->textLabel()->setText(NSString::stringWithUTF8String("Paved runways only"));
    pavedOnlySwitch_ = makeRef<UISwitch>(CGRectMake(234, 8, 51, 31));
    pavedOnlyCell_->setAccessoryView(pavedOnlySwitch_);
}

void RunwayFilterController::viewWillAppear(bool animated)
{
    view();
    MultivaluesSettingController::viewWillAppear(animated);
    pavedOnlySwitch_->setOn(SettingsController::boolForKey(SettingsController::kPavedRunwayOnlyKey));
}

void RunwayFilterController::viewWillDisappear(bool animated)
{
    MultivaluesSettingController::viewWillDisappear(animated);
    if (!pavedOnlySwitch_)
        return;
    Ref<NSUserDefaults> defaults = NSUserDefaults::standardUserDefaults();
    defaults->setObject(NSNumber::numberWithBool(pavedOnlySwitch_->isOn()),
                        NSString::stringWithUTF8String(SettingsController::kPavedRunwayOnlyKey));
    defaults->synchronize();
    NSNotificationCenter::defaultCenter()->postNotificationName(
        NSString::stringWithUTF8String(SettingsController::kUnitsChangedNotification), Ref<NSObject>(this), nullptr);
    if (filterChanged())
        filterChanged()();
}

long RunwayFilterController::tableView_numberOfRowsInSection(UITableView* tableView, long section)
{
    return section == 1 ? 1 : MultivaluesSettingController::tableView_numberOfRowsInSection(tableView, section);
}

Ref<NSString> RunwayFilterController::tableView_titleForHeaderInSection(UITableView*, long section)
{
    if (section == 0)
        return NSString::stringWithUTF8String("Minimum runway length");
    return section == 1 ? NSString::stringWithUTF8String("Filter by surface type") : nullptr;
}

Ref<UITableViewCell> RunwayFilterController::tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                            NSIndexPath* indexPath)
{
    if (indexPath->section() == 1)
        return indexPath->row() == 0 ? pavedOnlyCell_ : nullptr;
    return MultivaluesSettingController::tableView_cellForRowAtIndexPath(tableView, indexPath);
}
