// InstrumentLayoutRegistry: what the instrument layout editor needs of the
// registry of modules, which lives above the shell and installs itself with
// InstrumentsLayoutController::setRegistry at start-up.
#pragma once

#include <string>
#include <vector>

class UIViewController;

class InstrumentLayoutRegistry {
public:
    virtual ~InstrumentLayoutRegistry() = default;
    // The user's order of instrument modules, split as the registry keeps it.
    virtual std::vector<std::string> primaryInstruments() = 0;
    virtual std::vector<std::string> secondaryInstruments() = 0;
    // The module registered under the identifier, or null.
    virtual UIViewController* moduleForKey(const std::string& identifier) = 0;
    // Rebuilds the lists from the editor's order, saves and shows them.
    virtual void reloadInstrumentLayout() = 0;
    // On a tablet: the instruments popover menu goes back to its root screen.
    virtual void popInstrumentsMenuToRoot() = 0;
};
