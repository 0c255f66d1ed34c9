#pragma once

#include "app/aircraft/Aircraft.h"
#include "app/navplan/ActiveNavPlanFigures.h"
#include "app/navplan/ActiveRoute.h"
#include "app/navplan/NavPlanEditor.h"
#include "platform/foundation/Ref.h"
#include "platform/ui/UINavigationController.h"

class SensorsManager;

// The screen of the route being flown: one shared instance, the module
// "Route" of the instrument layout, shown inside its own navigation
// controller. The plan it edits is the active route's (the shared one for
// the shared screen). In flight mode it follows the aircraft along the
// route: at each position fix the waypoint flown to advances once the
// aircraft is within kWaypointReachedDistance of it (the last one stays).
// Main thread only.
class ActiveNavPlan : public NavPlanEditor {
public:
    static constexpr char kIdentifier[] = "Route";
    static constexpr char kTabImage[] = "navplan.png";
    // Metres from the waypoint flown to at which the next one becomes current.
    static constexpr double kWaypointReachedDistance = 1852;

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
    // `sensors` borrowed; null: the process's own, asked only at a position fix.
    explicit ActiveNavPlan(Ref<ActiveRoute> route, SensorsManager* sensors = nullptr);
    ~ActiveNavPlan() override;
    const char* identifier() const noexcept { return kIdentifier; }
    ActiveRoute* route() const noexcept { return route_.get(); }

    // Makes the plan the active one, flown from its second waypoint (its only
    // one when it has a single waypoint).
    void affectNavigationPlan(Ref<NSMutableDictionary> plan);
    // The waypoint flown to becomes the one at `index`.
    void selectLegAtIndex(long index);
    long currentLegIndex() const noexcept { return currentLegIndex_; }
    // The active plan's "Legs" (the plan's own array); nil without a plan.
    Ref<NSArray> legs() const { return route_->legs(); }
    // One dictionary of figures per waypoint, as the last update left them.
    NSMutableArray* computedLegs() const noexcept { return figures_.computedLegs(); }
    // Seconds from the aircraft to the last waypoint; -1 for none.
    double remainingTime() const noexcept { return figures_.remainingTime(); }
    const Ref<Aircraft>& currentAircraft() const noexcept { return currentAircraft_; }
    bool isEditMode() const noexcept { return editMode_; }
    void setEditMode(bool editMode);

    // Angles from "mapMode" again and the figures rebuilt.
    void refresh();
    // At a position fix: the flight-mode figures (nothing in edit mode).
    void updateDisplay();
    // The waypoints in the opposite order, in the same array.
    void reverseRoute();

    // Unsaved changes of the title or the wind, set by the summary.
    bool isDirty() const noexcept { return dirty_; }
    void setDirty(bool dirty) noexcept { dirty_ = dirty; }
    // Saves as the legs editor does and clears the unsaved changes.
    [[nodiscard]] bool save();
    // Saves only with unsaved changes; true when nothing had to be written.
    [[nodiscard]] bool saveIfNeeded();
    // The default aircraft again, then the figures.
    void updateAircraft();

    void viewDidLoad() override;
    void viewDidUnload() override;

    // The active route's plan and save name.
    void setNavigationPlan(Ref<NSMutableDictionary> plan) override { route_->setNavigationPlan(std::move(plan)); }
    const Ref<NSMutableDictionary>& navigationPlan() const override { return route_->navigationPlan(); }
    const Ref<NSString>& saveName() const override { return route_->saveName(); }

protected:
    void setSaveName(Ref<NSString> name) override { route_->setSaveName(std::move(name)); }

private:
    void observe();
    void stopObserving();
    void updateLegsFlightMode();
    SensorsManager* sensors() const;

    Ref<ActiveRoute> route_;
    SensorsManager* sensors_;
    Ref<Aircraft> currentAircraft_;
    ActiveNavPlanFigures figures_;
    long currentLegIndex_ = 0;
    bool editMode_ = false;
    bool magnetic_ = true;
    bool dirty_ = false;
    bool observing_ = false;
};
