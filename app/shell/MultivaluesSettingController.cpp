#include "app/shell/MultivaluesSettingController.h"

#include "app/shell/SettingsController.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UITableViewCell.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/localisation/BaseLocalizationManager.h"

namespace {

Ref<NSString> localized(const std::string& key)
{
    return localizedNSString(NSString::stringWithUTF8String(key.c_str()).get());
}

}  // namespace

Ref<MultivaluesSettingController> MultivaluesSettingController::tempController()
{
    return makeRef<MultivaluesSettingController>();
}

MultivaluesSettingController::MultivaluesSettingController(BaseUserDefaults* store)
    : store_(BaseObject::retain(store ? store : BaseUserDefaults::standardUserDefaults(1)))
{
}

MultivaluesSettingController::~MultivaluesSettingController() { BaseObject::release(store_); }

void MultivaluesSettingController::viewDidLoad()
{
    UITableViewController::viewDidLoad();
    if (UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad)
        setContentSizeForViewInPopover(CGSizeMake(320, 352));
}

void MultivaluesSettingController::viewWillAppear(bool animated)
{
    // The platform defaults hold what the user chose last.
    selectedValue_ = static_cast<int>(SettingsController::integerForKey(settingName_.c_str()));
    UITableViewController::viewWillAppear(animated);
}

void MultivaluesSettingController::viewDidAppear(bool animated)
{
    UITableViewController::viewDidAppear(animated);
    tableView()->reloadData();
}

void MultivaluesSettingController::viewWillDisappear(bool animated)
{
    UITableViewController::viewWillDisappear(animated);
    storeValueAndNotify();
}

void MultivaluesSettingController::storeValueAndNotify()
{
    {
        BaseAutoreleasePool pool;
        store_->setIntegerForKey(selectedValue_, BaseString::stringWithCString(settingName_.c_str()));
        store_->synchronize();
    }
    SettingsController::sharedController()->reloadSettings();
    for (const char* name : {SettingsController::kUnitsChangedNotification,
                             SettingsController::kUnitsChangedGPSNotification})
        NSNotificationCenter::defaultCenter()->postNotificationName(NSString::stringWithUTF8String(name),
                                                                    Ref<NSObject>(this), nullptr);
}

long MultivaluesSettingController::tableView_numberOfRowsInSection(UITableView*, long section)
{
    return section == 0 ? static_cast<long>(values_.size()) : 0;
}

Ref<NSString> MultivaluesSettingController::tableView_titleForHeaderInSection(UITableView*, long section)
{
    return section == 0 ? localized("kPressToChooseSetting") : nullptr;
}

Ref<UITableViewCell> MultivaluesSettingController::tableView_cellForRowAtIndexPath(UITableView*,
                                                                                  NSIndexPath* indexPath)
{
    const long row = indexPath->row();
    if (indexPath->section() != 0 || row < 0 || row >= static_cast<long>(values_.size()))
        return nullptr;
    auto cell = makeRef<UITableViewCell>(UITableViewCellStyleDefault, "MVSCell");
    cell->textLabel()->setText(localized(values_[static_cast<std::size_t>(row)]));
    cell->setAccessoryType(row == selectedValue_ ? UITableViewCellAccessoryCheckmark : UITableViewCellAccessoryNone);
    return cell;
}

void MultivaluesSettingController::tableView_willDisplayCell(UITableView*, UITableViewCell* cell,
                                                             NSIndexPath* indexPath)
{
    if (indexPath->section() != 0)
        return;
    cell->setBackgroundColor(indexPath->row() % 2 == 1 ? UIColor::colorWithRed(0.8, 0.8, 1.0, 1.0)
                                                       : UIColor::whiteColor());
}

void MultivaluesSettingController::tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath)
{
    if (indexPath->section() != 0)
        return;
    selectedValue_ = static_cast<int>(indexPath->row());
    tableView->deselectRowAtIndexPath(indexPath, true);
    storeValueAndNotify();
    // The mark moves once the row's highlight has faded.
    Ref<MultivaluesSettingController> self(this);
    NSRunLoop::mainRunLoop()->performAfterDelay([self] { self->tableView()->reloadData(); }, 0.4);
}
