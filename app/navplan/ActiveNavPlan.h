#pragma once

#include "app/navplan/NavPlanEditor.h"
#include "platform/foundation/Ref.h"
#include "platform/ui/UINavigationController.h"

// The screen of the route being flown: one shared instance, the module
// "Route" of the instrument layout, shown inside its own navigation
// controller. Main thread only.
class ActiveNavPlan : public NavPlanEditor {
public:
    static constexpr char kIdentifier[] = "Route";
    static constexpr char kTabImage[] = "navplan.png";

    // Made on first use and kept for the process.
    static ActiveNavPlan* sharedController();
    // The shared navigation controller (black bar, tab image "navplan.png")
    // with the screen at its root; made again after clearRouteNavigation.
    static UINavigationController* routeNavigationController();
    // Forgets the shared navigation controller, so that the screen can be
    // pushed onto another one.
    static void clearRouteNavigation();

    ActiveNavPlan();
    const char* identifier() const noexcept { return kIdentifier; }
};
