/*
 * Shows the identifiers given to setInstruments as a one-section table and pushes the chosen
 * module onto the menu's navigation. Identifiers become modules through the shared registry when a
 * row is drawn or tapped. The main screen replaces the list between showings, so the table is
 * reloaded on appearance.
 */
#include "app/shell/root/InstrumentsController_iPad.h"

#include "app/navplan/ActiveNavPlan.h"
#include "app/shell/root/PopoverMenu.h"
#include "platform/ui/NSIndexPath.h"

InstrumentsController_iPad* InstrumentsController_iPad::sharedController() { return PopoverMenu<InstrumentsController_iPad>::shared(); }

UINavigationController* InstrumentsController_iPad::sharedNavigationController()
{
    return PopoverMenu<InstrumentsController_iPad>::sharedNavigation();
}

const std::vector<std::string>& InstrumentsController_iPad::sections()
{
    if (sections_.empty())
        sections_ = {kSection};
    return sections_;
}

std::vector<std::string> InstrumentsController_iPad::sectionsContentForSectionName(const std::string&)
{
    // The name is ignored because there is a single section.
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
    // With a module already pushed, a second tap is ignored, so nothing is pushed twice. An
    // identifier without a module does nothing.
    if (!module || !isTopOfNavigation())
        return;
    // The route's screen leaves its own navigation to be pushed here.
    if (module == ActiveNavPlan::sharedController())
        ActiveNavPlan::clearRouteNavigation();
    navigationController()->pushViewController(Ref<UIViewController>(module), true);
    table->deselectRowAtIndexPath(indexPath, true);
}
