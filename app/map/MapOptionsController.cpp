#include "app/map/MapOptionsController.h"

#include "app/map/WaypointsOptionsController.h"
#include "kit/ui/UINoEventView.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UISlider.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "qlx/localisation/BaseLocalizationManager.h"

namespace {

Ref<NSString> localized(const char* key) { return localizedNSString(nsString(key).get()); }

constexpr char kModesSection[] = "kMapModes";
constexpr char kSettingsSection[] = "kMapSettings";
constexpr char kWaypointsRow[] = "kWaypoints";

}  // namespace

Ref<UINavigationController> MapOptionsController::tempController()
{
    auto navigation = makeRef<UINavigationController>(makeRef<MapOptionsController>());
    navigation->navigationBar()->setBarStyle(UIBarStyleBlack);
    return navigation;
}

MapOptionsController::MapOptionsController() { setTitle(localized("kMapOptions")); }

void MapOptionsController::viewDidLoad()
{
    UITableViewController::viewDidLoad();
    brightnessCell_ = makeRef<UITableViewCell>(UITableViewCellStyleDefault, "BrightnessCell");
    brightnessCell_->setSelectionStyle(UITableViewCellSelectionStyleNone);
    brightnessCell_->textLabel()->setText(localized("kBrightness"));
    brightnessSlider_ = makeRef<UISlider>(CGRectMake(0, 0, 150, 23));
    brightnessSlider_->addTarget(this, [this](UIControl*) { brightnessChanged(); }, UIControlEventValueChanged);
    brightnessCell_->setAccessoryView(brightnessSlider_);
}

void MapOptionsController::viewWillAppear(bool animated)
{
    UITableViewController::viewWillAppear(animated);
    Ref<NSObject> stored = NSUserDefaults::standardUserDefaults()->objectForKey(nsString(kBrightnessKey).get());
    auto* number = dynamic_cast<NSNumber*>(stored.get());
    brightnessSlider_->setValue(number ? static_cast<float>(number->doubleValue()) : 1.0f);
    tableView()->reloadData();
}

void MapOptionsController::brightnessChanged()
{
    float value = brightnessSlider_->value();
    if (value < kMinimumOverlayBrightness && !UIScreen::mainScreen()->respondsToSetBrightness())
        value = kMinimumOverlayBrightness;
    Ref<NSUserDefaults> defaults = NSUserDefaults::standardUserDefaults();
    defaults->setObject(NSNumber::numberWithDouble(value), nsString(kBrightnessKey));
    defaults->synchronize();
    UINoEventView::applyBrightness();
}

long MapOptionsController::tableView_numberOfRowsInSection(UITableView*, long section)
{
    return section == 0 || section == 1 ? 1 : 0;
}

Ref<NSString> MapOptionsController::tableView_titleForHeaderInSection(UITableView*, long section)
{
    if (section == 0)
        return localized(kModesSection);
    return section == 1 ? localized(kSettingsSection) : nullptr;
}

Ref<UITableViewCell> MapOptionsController::tableView_cellForRowAtIndexPath(UITableView* table, NSIndexPath* indexPath)
{
    if (indexPath->section() == 0)
        return brightnessCell_;
    Ref<UITableViewCell> cell = table->dequeueReusableCellWithIdentifier("Cell");
    if (!cell)
        cell = makeRef<UITableViewCell>(UITableViewCellStyleDefault, "Cell");
    cell->textLabel()->setText(localized(kWaypointsRow));
    cell->setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
    return cell;
}

void MapOptionsController::tableView_didSelectRowAtIndexPath(UITableView* table, NSIndexPath* indexPath)
{
    table->deselectRowAtIndexPath(indexPath, true);
    UINavigationController* navigation = navigationController();
    if (indexPath->section() != 1 || !navigation || navigation->topViewController() != this)
        return;
    navigation->pushViewController(WaypointsOptionsController::tempWaypointsOptionsController(), true);
}
