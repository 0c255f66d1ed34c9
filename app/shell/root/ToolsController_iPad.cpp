/*
 * Narrows ConfigurationController to the tools section as a popover menu, with the shared
 * controller and navigation controller coming from PopoverMenu.
 */
#include "app/shell/root/ToolsController_iPad.h"

#include "app/shell/root/PopoverMenu.h"

ToolsController_iPad* ToolsController_iPad::sharedController() { return PopoverMenu<ToolsController_iPad>::shared(); }

UINavigationController* ToolsController_iPad::sharedNavigationController()
{
    return PopoverMenu<ToolsController_iPad>::sharedNavigation();
}

// The list is never freed, so the returned reference stays valid until the process ends.
const std::vector<std::string>& ToolsController_iPad::sections()
{
    // One list for every tools menu.
    static const std::vector<std::string>& shared = *new std::vector<std::string>{kToolsSection};
    return shared;
}

void ToolsController_iPad::viewDidLoad()
{
    ConfigurationController::viewDidLoad();
    if (isTablet())
        setContentSizeForViewInPopover(CGSizeMake(320, 480));
}
