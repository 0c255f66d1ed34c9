/*
 * Forwards the instruments' waypoint requests to the shared selector pane, once install() has
 * registered the hook.
 */
#include "app/shell/startup/WaypointSelectorHook.h"

#include "app/aerodata/POISelectorPaneController.h"
#include "app/instruments/AbstractInstrumentView.h"

void WaypointSelectorHook::install()
{
    // Made on the first call and never deleted; a repeated call installs the same hook.
    static WaypointSelectorHook* const hook = new WaypointSelectorHook();
    InstrumentWaypointSelector::install(hook);
}

void WaypointSelectorHook::setOwner(AbstractInstrumentView* owner)
{
    POISelectorPaneController::sharedPOIDatabase()->setOwner(owner);
}

void WaypointSelectorHook::presentPOISelectorPane() { POISelectorPaneController::presentPOISelectorPane(); }
