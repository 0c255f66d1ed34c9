#pragma once

#include "app/navplan/ActiveRoute.h"
#include "app/navplan/NavPlanEditor.h"
#include "platform/foundation/Ref.h"
#include "platform/ui/UINavigationController.h"

// The screen of the route being flown: one shared instance, the module
// "Route" of the instrument layout, shown inside its own navigation
// controller. The plan it edits is the active route's (the shared one for
// the shared screen). Main thread only.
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

    // On the shared active route.
    ActiveNavPlan();
    explicit ActiveNavPlan(Ref<ActiveRoute> route);
    const char* identifier() const noexcept { return kIdentifier; }
    ActiveRoute* route() const noexcept { return route_.get(); }

    // The active route's plan and save name.
    void setNavigationPlan(Ref<NSMutableDictionary> plan) override { route_->setNavigationPlan(std::move(plan)); }
    const Ref<NSMutableDictionary>& navigationPlan() const override { return route_->navigationPlan(); }
    const Ref<NSString>& saveName() const override { return route_->saveName(); }

protected:
    void setSaveName(Ref<NSString> name) override { route_->setSaveName(std::move(name)); }

private:
    Ref<ActiveRoute> route_;
};
