#include "app/shell/root/ToolsController_iPad.h"

#include "platform/foundation/NSString.h"
#include "platform/ui/UINavigationController.h"
#include "qlx/localisation/BaseLocalizationManager.h"

ToolsController_iPad* ToolsController_iPad::sharedController()
{
    // Never released, like every menu.
    static ToolsController_iPad* const shared = [] {
        auto* made = new ToolsController_iPad();
        made->retain();  // kept for the process
        made->setTitle(localizedNSString(NSString::stringWithUTF8String(kToolsSection).get()));
        return made;
    }();
    return shared;
}

UINavigationController* ToolsController_iPad::sharedNavigationController()
{
    static UINavigationController* const shared = [] {
        auto* made = new UINavigationController(Ref<UIViewController>(sharedController()));
        made->retain();  // kept for the process
        made->navigationBar()->setBarStyle(UIBarStyleBlack);
        return made;
    }();
    return shared;
}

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
