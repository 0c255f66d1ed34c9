#include "app/shell/root/InstrumentsController_iPad.h"

#include "platform/foundation/NSString.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UINavigationController.h"
#include "qlx/localisation/BaseLocalizationManager.h"

InstrumentsController_iPad* InstrumentsController_iPad::sharedController()
{
    // Never released, like every menu.
    static InstrumentsController_iPad* const shared = [] {
        auto* made = new InstrumentsController_iPad();
        made->retain();  // kept for the process
        made->setTitle(localizedNSString(NSString::stringWithUTF8String(kSection).get()));
        return made;
    }();
    return shared;
}

UINavigationController* InstrumentsController_iPad::sharedNavigationController()
{
    static UINavigationController* const shared = [] {
        auto* made = new UINavigationController(Ref<UIViewController>(sharedController()));
        made->retain();  // kept for the process
        made->navigationBar()->setBarStyle(UIBarStyleBlack);
        return made;
    }();
    return shared;
}

const std::vector<std::string>& InstrumentsController_iPad::sections()
{
    if (sections_.empty())
        sections_ = {kSection};
    return sections_;
}

std::vector<std::string> InstrumentsController_iPad::sectionsContentForSectionName(const std::string&)
{
    return instruments_;
}

void InstrumentsController_iPad::viewDidAppear(bool animated)
{
    ConfigurationController::viewDidAppear(animated);
    tableView()->reloadData();
}

Ref<UITableViewCell> InstrumentsController_iPad::tableView_cellForRowAtIndexPath(UITableView* table,
                                                                                 NSIndexPath* indexPath)
{
    return moduleCell(table, ConfigurationController::sharedController()->getModuleByKey(
                                 instruments_.at(indexPath->row())));
}

void InstrumentsController_iPad::tableView_didSelectRowAtIndexPath(UITableView* table, NSIndexPath* indexPath)
{
    UIViewController* module =
        ConfigurationController::sharedController()->getModuleByKey(instruments_.at(indexPath->row()));
    if (!module || !isTopOfNavigation())
        return;
    navigationController()->pushViewController(Ref<UIViewController>(module), true);
    table->deselectRowAtIndexPath(indexPath, true);
}
