#pragma once

#include "app/aircraft/Aircraft.h"
#include "app/navplan/ActiveNavPlanFigures.h"
#include "app/navplan/ActiveRoute.h"
#include "app/navplan/FlightSummaryCell.h"
#include "app/navplan/NavigationCell.h"
#include "app/navplan/NavPlanEditor.h"
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Ref.h"
#include "platform/mail/MFMailComposeViewControllerDelegate.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIPopoverController.h"
#include "platform/ui/UIPopoverControllerDelegate.h"

class SensorsManager;

// The screen of the route being flown: one shared instance, the module
// "Route" of the instrument layout, shown inside its own navigation
// controller. The plan it edits is the active route's (the shared one for
// the shared screen). In flight mode it follows the aircraft along the
// route: at each position fix the waypoint flown to advances once the
// aircraft is within kWaypointReachedDistance of it (the last one stays).
// Main thread only.
class ActiveNavPlan : public NavPlanEditor,
                      public UIPopoverControllerDelegate,
                      public MFMailComposeViewControllerDelegate {
public:
    // What the screen asks of the map and the instruments, which it does not
    // include; start-up fills them in. An empty one does nothing.
    struct Hooks {
        // Clears the map's route and target.
        std::function<void()> clearAll;
        // Enters or leaves the map's route-editing mode.
        std::function<void()> toggleEditMode;
        std::function<void(double longitude, double latitude)> panTo;
        std::function<void()> redrawMap;
        // "HSI", "VOR" or "ADF" takes the waypoint.
        std::function<void(const std::string& instrument, const Ref<NSMutableDictionary>& waypoint)> affectToInstrument;
        // The briefing screen of the plan file at that path.
        std::function<Ref<UIViewController>(const std::string& planPath)> briefingController;
    };
    static constexpr double kSummaryRowHeight = 52;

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
    // On the context's route; identifiers are looked up in its waypoints and
    // the summary row opens the plan's summary.
    explicit ActiveNavPlan(const AppContext& context, SensorsManager* sensors = nullptr);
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

    // Unsaved changes of the title or the wind, set by the summary; kept in the route.
    bool isDirty() const noexcept { return route_->isDirty(); }
    void setDirty(bool dirty) noexcept { route_->setDirty(dirty); }
    // Saves as the legs editor does and clears the unsaved changes.
    [[nodiscard]] bool save() override;
    // Saves only with unsaved changes; true when nothing had to be written.
    [[nodiscard]] bool saveIfNeeded();
    // The default aircraft again, then the figures.
    void updateAircraft();

    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }
    // Start-up hands the shared screen the application's context (borrowed,
    // kept for the process): its waypoints for the identifiers, its commands
    // for the plan list and the summary.
    void useContext(const AppContext& context) noexcept { context_ = &context; }

    // ---- the screen ------------------------------------------------------------------
    // Edit mode shows the search bar above the table and the planned figures.
    void layoutForEditMode(bool editMode);
    // Asks the map to enter or leave route editing, which calls layoutForEditMode.
    void toggleEdit();
    // The action button while a plan is active; on a phone at the stack's root the "Edit" button.
    void refreshActionButton();
    // Clear, reverse, save as a new route, send by mail, request a briefing.
    void presentActions();
    // Clear the route or choose another plan (at once without an active plan).
    void select();
    // The plan list in selection mode whose chosen plan becomes the active
    // one; nil before start-up has handed over the context.
    Ref<UINavigationController> planSelection();
    // The picked row's waypoint: for the map or an instrument in flight mode,
    // the current leg at once in edit mode.
    void waypointAction();
    void sendByEmail();
    void requestBriefingForRoute();
    long pressedLeg() const noexcept { return pressedLeg_; }
    const Ref<NSMutableDictionary>& closestWaypoint() const noexcept { return closestWaypoint_; }
    UIActionSheet* openSheet() const noexcept { return sheet_.get(); }
    UIPopoverController* summaryPopover() const noexcept { return summaryPopover_.get(); }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidUnload() override;

    long numberOfSectionsInTableView(UITableView* tableView) override;
    Ref<NSString> tableView_titleForHeaderInSection(UITableView* tableView, long section) override;
    long tableView_numberOfRowsInSection(UITableView* tableView, long section) override;
    Ref<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    bool tableView_canMoveRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    void tableView_moveRowAtIndexPath(UITableView* tableView, NSIndexPath* from, NSIndexPath* to) override;
    void tableView_commitEditingStyle(UITableView* tableView, UITableViewCellEditingStyle style,
                                      NSIndexPath* indexPath) override;
    double tableView_heightForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    UITableViewCellEditingStyle tableView_editingStyleForRowAtIndexPath(UITableView* tableView,
                                                                        NSIndexPath* indexPath) override;
    bool tableView_shouldIndentWhileEditingRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;

    void searchBarSearchButtonClicked(UISearchBar* searchBar) override;
    void searchBarCancelButtonClicked(UISearchBar* searchBar) override;
    void actionSheet_clickedButtonAtIndex(UIActionSheet* actionSheet, long buttonIndex) override;
    void actionSheet_didDismissWithButtonIndex(UIActionSheet* actionSheet, long buttonIndex) override;
    void popoverControllerDidDismissPopover(UIPopoverController* popover) override;
    void mailComposeController_didFinishWithResult(MFMailComposeViewController* controller, MFMailComposeResult result,
                                                   NSError* error) override;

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
    long waypointCount() const;
    // The planned figures of the leg ending at row `row` of a leg cell.
    void fillPlannedRow(NavigationCell* cell, long row) const;
    void fillSummaryCell(FlightSummaryCell* cell) const;
    FlightSummaryCell* summaryCell() const;
    void updateLegsEditMode();
    // The identifiers typed, each looked up near the previous find; the parts not found.
    std::vector<std::string> addWaypointsWithIdents(const std::string& text);
    void showSheet(Ref<UIActionSheet> sheet, UIView* host);
    void routeAction(long index);
    void planChoice(long index, UIActionSheet* sheet);
    void waypointChoice(long index, UIActionSheet* sheet);
    void showSummary(NSIndexPath* indexPath);

    enum class Sheet { None, Route, Select, Waypoint };

    const AppContext* context_ = nullptr;
    Hooks hooks_;
    Ref<ActiveRoute> route_;
    SensorsManager* sensors_;
    Ref<Aircraft> currentAircraft_;
    ActiveNavPlanFigures figures_;
    long currentLegIndex_ = 0;
    bool editMode_ = false;
    bool magnetic_ = true;
    Ref<NSMutableDictionary> closestWaypoint_;
    long pressedLeg_ = 0;
    Ref<UIActionSheet> sheet_;
    Sheet sheetKind_ = Sheet::None;
    Ref<UIPopoverController> summaryPopover_;
    // Delayed reloads of the table run only while this token lives; it goes
    // with the view or the screen.
    std::shared_ptr<bool> tableToken_ = std::make_shared<bool>(true);
    bool observing_ = false;
};
