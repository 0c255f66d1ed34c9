/*
 * Chooses the root view controller by device idiom: the shared main view controller on a tablet,
 * otherwise the delegate's tab bar controller, which is handed to the configuration registry
 * before being filled with its primary instrument modules.
 */
#include "app/shell/startup/RootScreen.h"

#include "app/shell/root/ConfigurationController.h"
#include "app/shell/root/MainViewController.h"
#include "app/shell/startup/VarnelAppDelegate.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UITabBarController.h"

Ref<UIViewController> RootScreen::make(VarnelAppDelegate* delegate)
{
    if (UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad)
        return Ref<UIViewController>(MainViewController::sharedMainViewController());
    UITabBarController* tabs = delegate->tabBarController();
    ConfigurationController* registry = ConfigurationController::sharedController();
    registry->setTabBarController(tabs);
    tabs->setViewControllers(registry->getPrimaryInstrumentsModules());
    // An empty list leaves no tab the user could rearrange.
    tabs->setCustomizableViewControllers({});
    return Ref<UIViewController>(tabs);
}
