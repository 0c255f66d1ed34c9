// The legs editor of a navigation plan: the waypoints with each leg's
// figures and running totals, where waypoints are added (from the waypoint
// selector or by identifier), reordered, removed and the route reversed; the
// plan is saved whenever the screen goes. It also holds the leg computation
// every plan screen shows (one leg's distance, course, heading and time with
// the wind triangle; a route's legs, distance, time and fuel; the running
// totals); the class operations keep no state. Main thread.
#pragma once

#include <string>

#include "app/aerodata/POISelectorOwner.h"
#include "app/common/AppContext.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Ref.h"
#include "platform/ui/UIActionSheetDelegate.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UISearchBar.h"
#include "platform/ui/UISearchBarDelegate.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UIViewController.h"

class NavPlanEditor : public UIViewController,
                      public UITableViewDataSource,
                      public UITableViewDelegate,
                      public UISearchBarDelegate,
                      public UIActionSheetDelegate,
                      public POISelectorOwner {
public:
    static constexpr char kTabImage[] = "navplan.png";
    static constexpr double kLegRowHeight = 82;
    static constexpr double kRowHeight = 44;

    // Without a context: the leg computation and the saving only; the
    // waypoint selector and the identifier entry find nothing.
    NavPlanEditor() = default;
    // The screen: identifiers are looked up in the context's waypoints and
    // the add row opens the selector through its commands.
    explicit NavPlanEditor(const AppContext& context) : context_(&context) {}
    // A new editor titled with the localised "kLegs"; the caller sets the plan.
    static Ref<NavPlanEditor> tempController(const AppContext& context);

    // One leg's figures: whole seconds (-1 when there is no finite time),
    // whole metres, whole degrees.
    struct LegFigures {
        int time = -1;
        int distance = 0;
        int course = 0;
        int heading = 0;
    };

    // The leg from the previous waypoint to the waypoint. Speeds in m/s, the
    // wind as whole m/s from whole degrees true; with the magnetic flag the
    // course and heading are magnetic (declination at the leg's start).
    static void calcEte(int* time, int* distance, int* track, int* heading, const NSDictionary* waypoint,
                        const NSDictionary* previousWaypoint, double speed, int windSpeed, int windFrom,
                        bool isMagnetic);
    // The same from a distance and a true course already known; `declination`
    // (degrees east, single precision as the model gives it) is applied only
    // with the magnetic flag, and one that is not a number counts as 0.
    static LegFigures legFigures(double distance, float trueCourse, double speed, int windSpeed, int windFrom,
                                 bool isMagnetic, float declination);

    // "%i" of the number of legs (records minus one, 0 for none).
    static std::string legsValueForLegs(const NSArray* legs);
    // The route's length: the unrounded sum of its legs.
    static double distanceInMetersForLegs(const NSArray* legs);
    // That length in the user's distance unit.
    static std::string distanceForLegs(const NSArray* legs);
    // The route's time at the default aircraft's cruise speed with the plan's
    // wind, in whole seconds; -1 for fewer than two records, no usable speed
    // or a leg without a finite time.
    static int eteSecondsForLegs(const NSArray* legs, const NSDictionary* navPlan);
    // "-:--" for a negative time, else minutes and seconds ("%i:%02i").
    static std::string formatETEForSeconds(int seconds);
    static std::string eteValueForLegs(const NSArray* legs, const NSDictionary* navPlan);
    // The default aircraft's fuel for the route's time, or the localised "kNA".
    static std::string fuelFlowValueForLegs(const NSArray* legs, const NSDictionary* navPlan);

    // Running totals to the end of leg i of the editor's plan: the time at the
    // plan's whole-number "cruise_speed" (0 without one of at least 1 m/s, -1
    // when a leg on the way has no finite time) and the distance in whole
    // metres per leg.
    double accumulatedTimeForLegAtIndex(long index) const;
    double accumulatedDistanceForLegAtIndex(long index) const;

    // The plan this editor works on, shared by reference with the other
    // screens, and the name it is saved under. The editor keeps them itself;
    // the route screen keeps them in the active route.
    virtual void setNavigationPlan(Ref<NSMutableDictionary> plan) { navigationPlan_ = std::move(plan); }
    virtual const Ref<NSMutableDictionary>& navigationPlan() const { return navigationPlan_; }
    virtual const Ref<NSString>& saveName() const { return saveName_; }

    // Appends a mutable copy of the record, without its symbol, to "Legs",
    // and shows it; nothing for none.
    void setWaypoint(const NSDictionary* waypoint);
    // The plan's file path; a plan without "saveName" is given a fresh one
    // (kept in the plan and here).
    Ref<NSString> savePath();
    // Removes every record's symbol, writes the plan atomically and has the
    // shared plan list reread the folder. False when the file could not be
    // written (the earlier file stays as it was).
    [[nodiscard]] virtual bool save();
    // A plan's ".nav" path in the plan folder; a plan without "saveName" is
    // given a fresh one.
    static Ref<NSString> pathOfPlan(NSMutableDictionary* plan);
    // Removes every record's symbol and writes the plan atomically to its
    // path; false when the file could not be written.
    [[nodiscard]] static bool savePlan(NSMutableDictionary* plan);

    // ---- the screen ------------------------------------------------------------------
    // Saves, then closes the editor as cancel does.
    void save(UIBarButtonItem* sender);
    // Leaves editing and has the application's root screen dismiss the modal
    // screen it presents (the plan list with the editor).
    void cancel(UIBarButtonItem* sender);
    // Leaves editing and presents the waypoint selector modally from the
    // navigation controller; the choice comes back through setWaypoint.
    void addWaypoint();
    void editWaypoint();
    // Ends remove mode, or offers removing waypoints and reversing the route.
    void presentActions();
    // Remove mode: rows show delete controls instead of reorder controls.
    bool canDelete() const noexcept { return canDelete_; }

    UITableView* waypointsTable() const noexcept { return waypointsTable_.get(); }
    UISearchBar* searchBar() const noexcept { return searchBar_.get(); }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidUnload() override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const override;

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
    void takeSelectedWaypoint(Ref<NSMutableDictionary> waypoint, NSObject* sender) override;

protected:
    virtual void setSaveName(Ref<NSString> name) { saveName_ = std::move(name); }

private:
    Ref<NSMutableArray> mutableLegs() const;
    long waypointCount() const;
    // The waypoint with that identifier closest to the plan's last one, added;
    // the "kNotFound" alert when there is none.
    void addWaypointWithIdent(const std::string& identifier);
    void reloadTable();

    const AppContext* context_ = nullptr;
    Ref<NSMutableDictionary> navigationPlan_;
    Ref<NSString> saveName_;
    Ref<UITableView> waypointsTable_;
    Ref<UISearchBar> searchBar_;
    Ref<UITableViewCell> addWaypointCell_;
    bool canDelete_ = false;
};
