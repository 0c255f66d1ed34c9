/*
 * Forwards the layout editor's calls to the ConfigurationController it was made with, which it
 * holds as a bare pointer and which must therefore outlive it.
 */
#include "app/shell/root/ConfigurationLayoutRegistry.h"

#include "app/shell/InstrumentsLayoutController.h"
#include "app/shell/root/ConfigurationController.h"
#include "app/shell/root/InstrumentsController_iPad.h"
#include "platform/ui/UINavigationController.h"

std::vector<std::string> ConfigurationLayoutRegistry::primaryInstruments()
{
    return registry_->getPrimaryInstruments();
}

std::vector<std::string> ConfigurationLayoutRegistry::secondaryInstruments()
{
    registry_->getPrimaryInstruments();  // builds both lists
    return registry_->secondaryInstruments();
}

UIViewController* ConfigurationLayoutRegistry::moduleForKey(const std::string& identifier)
{
    return registry_->getModuleByKey(identifier);
}

// The order is fetched from the shared editor at the moment of the call, so the editor's list must
// be final by then.
void ConfigurationLayoutRegistry::reloadInstrumentLayout()
{
    registry_->reloadInstrumentLayout(InstrumentsLayoutController::sharedController()->instrumentsList());
}

// Not animated, so the menu is on top as soon as this returns.
void ConfigurationLayoutRegistry::popInstrumentsMenuToRoot()
{
    InstrumentsController_iPad::sharedNavigationController()->popToRootViewControllerAnimated(false);
}
