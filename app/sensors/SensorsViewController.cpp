#include "app/sensors/SensorsViewController.h"

#include "app/sensors/InputAdapterAbstract.h"
#include "app/sensors/SensorSettings.h"
#include "app/sensors/SensorsManager.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITabBarItem.h"

namespace {

constexpr CGSize kPopoverSize {320, 352};

}  // namespace

Ref<SensorsViewController> SensorsViewController::createController(SensorsManager* manager)
{
    Ref<SensorsViewController> controller = makeRef<SensorsViewController>(manager);
    controller->setTitle(nsString("Sensors"));
    controller->tabBarItem()->setImage(UIImage::imageNamed("inputs.png"));
    return controller;
}

SensorsViewController::SensorsViewController(SensorsManager* manager)
    : UITableViewController(UITableViewStyleGrouped), sm_(manager)
{
}

SensorsViewController::~SensorsViewController()
{
    NSNotificationCenter::defaultCenter()->removeObserver(this);
}

SensorsManager* SensorsViewController::manager() const
{
    return sm_ ? sm_ : SensorsManager::sharedManager();
}

void SensorsViewController::viewDidLoad()
{
    NSNotificationCenter::defaultCenter()->addObserver(
        this, [this](NSNotification*) { refreshTable(); }, nsString(kInputAdapterStatusChangedNotification).get(), nullptr);
    if (UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad)
        setContentSizeForViewInPopover(kPopoverSize);
}

void SensorsViewController::viewDidUnload()
{
    NSNotificationCenter::defaultCenter()->removeObserver(this);
}

void SensorsViewController::viewDidAppear(bool)
{
    manager()->storeSourcesLayout();
}

void SensorsViewController::refreshTable()
{
    tableView()->reloadData();
}

long SensorsViewController::numberOfSectionsInTableView(UITableView*)
{
    return static_cast<long>(SensorsManager::sections().size());
}

long SensorsViewController::tableView_numberOfRowsInSection(UITableView*, long section)
{
    return static_cast<long>(manager()->modulesForSection(SensorsManager::sections().at(section)).size());
}

Ref<NSString> SensorsViewController::tableView_titleForHeaderInSection(UITableView*, long section)
{
    return nsString(SensorsManager::sections().at(section) + " sources");
}

Ref<UITableViewCell> SensorsViewController::tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                          NSIndexPath* indexPath)
{
    Ref<UITableViewCell> cell = tableView->dequeueReusableCellWithIdentifier("Cell");
    if (!cell)
        cell = makeRef<UITableViewCell>(UITableViewCellStyleSubtitle, "Cell");
    const SensorsManager::SourceList sources =
        manager()->modulesForSection(SensorsManager::sections().at(indexPath->section()));
    if (indexPath->row() >= static_cast<long>(sources.size()))
        return cell;
    const Ref<InputAdapterAbstract>& source = sources[indexPath->row()];
    cell->textLabel()->setText(nsString(source->title()));
    cell->detailTextLabel()->setText(nsString(source->adapterDescription()));
    cell->setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
    cell->imageView()->setImage(source->statusImage());
    return cell;
}

void SensorsViewController::tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath)
{
    UINavigationController* navigation = navigationController();
    const SensorsManager::SourceList sources =
        manager()->modulesForSection(SensorsManager::sections().at(indexPath->section()));
    // Only from the top of the stack: a second tap while a settings screen
    // is on its way opens nothing more.
    if (navigation && navigation->topViewController() == this && indexPath->row() < static_cast<long>(sources.size()))
        navigation->pushViewController(SensorSettings::createSourceSettingsForSource(sources[indexPath->row()]), true);
    tableView->deselectRowAtIndexPath(indexPath, true);
}
