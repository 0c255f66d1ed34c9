#pragma once

#include <functional>
#include <string>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/Ref.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIViewController.h"

class AbstractInstrumentView;
class GPSView;
class MapState;

// The map view's commands: choosing and clearing the target, the nearest
// airport, the map-mode, replay and settings buttons, the sheets and alerts
// and their answers, the terrain profile under the map, storing a waypoint
// in the user database, and the conversion between positions and the
// points of the map's drawn layers. It acts on the view's MapState and asks
// the view to redraw; the view owns it and forwards its commands of the same
// names. Main thread only.
class MapCommands {
public:
    static constexpr char kTargetWaypointSetNotification[] = "TARGET_WAYPOINT_SET";

    // What the map-mode button shows.
    enum class MapMode { northUp, trackUp, panned };

    // What the commands reach outside the map area, installed once by the
    // roof; an empty one is left out (its answer does nothing): the HSI,
    // primary VOR and primary ADF a picked waypoint can be given to, the
    // navigation instrument that follows the map's target, the replay
    // bar's view (refreshed as it is asked for), the hosting screen's view
    // under the map, the user-waypoint editor made over a waypoint (the
    // waypoint screens' own), the flight information screen that takes
    // the target (nil: none) as its next waypoint, and the plan list.
    struct Outside {
        std::function<AbstractInstrumentView*()> hsi, vor, adf, navigation;
        std::function<void(NSDictionary* waypoint)> nextWaypoint;
        std::function<UIView*()> replayToolbar;
        std::function<void(UIView*)> displayViewBelow;
        std::function<Ref<UIViewController>(NSDictionary* waypoint)> waypointEditor;
        // The plan list in selection mode, which the edit toolbar opens.
        std::function<Ref<UIViewController>()> planSelection;
    };
    static void install(Outside outside);
    static const Outside& outside();

    explicit MapCommands(GPSView& view);
    MapCommands(const MapCommands&) = delete;
    MapCommands& operator=(const MapCommands&) = delete;

    // ---- the target --------------------------------------------------------------
    // Makes the waypoint (nil: none) the target: announced on both
    // notification centres, its leg and name taken, the approach zoom armed
    // again, the flight information screen's next waypoint, the data bar's
    // navigation info panel shown (taken away for none), handed to the
    // navigation instrument (unless in edit mode or when the setting
    // "disableNav1useLeg" is on), a display update 0.25 s on.
    void setWaypoint(Ref<NSDictionary> waypoint);
    // Asks before clearing when there is a target or an approach chart shown.
    void clearAll();
    // Clears the target, the direct-to ends and the route points (no plan is
    // active then; its file stays) without asking.
    void _clearAll();
    // With a target, asks first; without one goes straight to the nearest airport.
    void selectNearestAirfield();
    // Clears, then makes the nearest airport of the nearby waypoints the
    // target (the first of equal distances); none leaves no target.
    void _selectNearestAirfield();
    // The select sheet: clear, the waypoint search, the nearest airport.
    void selectPOI();

    // The waypoint of the last long touch (or the one handed to the
    // database editor); the one last picked is the popups'.
    NSDictionary* temporaryWaypoint() const noexcept { return temporaryWaypoint_.get(); }
    void setTemporaryWaypoint(Ref<NSDictionary> waypoint) { temporaryWaypoint_ = std::move(waypoint); }
    // The route points the map shows for editing: the active plan's "Legs",
    // nil without an active plan.
    NSMutableArray* flightPlan() const;
    // A new untitled plan of these points becomes the active one (nil: none).
    void setFlightPlan(Ref<NSArray> route);
    // The waypoint popover goes; then (nothing without a picked waypoint)
    // in edit mode the route editing acts on it, otherwise the sheet that
    // gives it to the map or to the HSI, VOR or ADF. `fromSearchPane`: the
    // waypoint search chose it, which in edit mode adds it to the route.
    void waypointAction(bool fromSearchPane);
    // The sheet of a long touch on an empty place (the temporary waypoint
    // is set first): direct to it (or add it to the route in edit mode), or
    // store it in the database.
    void presentNewWaypointSheet(Ref<NSString> title);

    // ---- storing a waypoint ------------------------------------------------------
    // Opens the user-waypoint editor on the temporary waypoint: a form sheet
    // on a tablet, over the application's root screen otherwise. Without an
    // installed editor nothing opens and a warning says so.
    void addWaypointToDB();
    // The temporary waypoint, when it is one of the route points, is
    // replaced there by the database's record of that row id.
    void didAddWaypointToDB(const std::string* rowId);

    // ---- the sheets and alerts -----------------------------------------------------
    UIActionSheet* clearActionSheet() const noexcept { return clearActionSheet_.get(); }
    UIActionSheet* selectActionSheet() const noexcept { return selectActionSheet_.get(); }
    UIActionSheet* affectPointActionSheet() const noexcept { return affectPointActionSheet_.get(); }
    UIActionSheet* newWaypointActionSheet() const noexcept { return newWaypointActionSheet_.get(); }
    UIAlertView* replaceAlert() const noexcept { return replaceAlert_.get(); }
    void actionSheetAnswered(UIActionSheet* sheet, long buttonIndex);
    void alertAnswered(UIAlertView* alert, long buttonIndex);

    // ---- map mode and buttons --------------------------------------------------------
    // Back to the aircraft when panned; otherwise (outside edit mode)
    // north-up ↔ track-up.
    void toggleMapMode();
    // The button's picture and the map's angle by mode; the view's size by
    // mode (track-up shows more ahead), then an immediate layout and update.
    void refreshMapModeButton();
    // The button's picture and the map's angle alone (restored settings).
    void showMapMode();
    MapMode mapMode() const;
    static const char* imageNameForMode(MapMode mode);
    // The map-mode, replay and (not on a tablet) settings buttons over the
    // map, in the view's parent; the data bar shown; the mode refreshed.
    void buildControlButtons();
    UIButton* mapModeButton() const noexcept { return mapModeButton_.get(); }
    UIButton* settingsButton() const noexcept { return settingsButton_.get(); }
    // What the settings button does instead of placing the edit toolbar.
    void setSettingsAction(std::function<void()> action) { settingsAction_ = std::move(action); }
    // Shows the shared replay bar in the view's parent unless it is up.
    void displayReplayToolbar();

    // The terrain profile under the map when "elevationGraph" is on and
    // "3DActive" off, through the hosting screen's bottom view; otherwise
    // the profile leaves the screen.
    void showElevationWindow();

    // ---- positions and points -------------------------------------------------------------
    // Both directions about the map centre with its latitude's cosine, in
    // the points of the overlay and route layers (north up, y down).
    CGPoint pointForLon(double longitude, double latitude) const;
    void lonLatForPoint(double& longitude, double& latitude, CGPoint point) const;

private:
    MapState& state() const;
    void presentSheet(UIActionSheet* sheet);
    void clearAndPickNearestAirport();
    void pickNearestAirport();
    static void handToInstrument(const std::function<AbstractInstrumentView*()>& instrument, NSDictionary* waypoint);
    static Ref<NSString> text(const char* key);

    GPSView& view_;
    Ref<NSDictionary> temporaryWaypoint_;
    Ref<UIActionSheet> clearActionSheet_, selectActionSheet_, affectPointActionSheet_, newWaypointActionSheet_;
    Ref<UIAlertView> replaceAlert_;
    Ref<UIButton> mapModeButton_, settingsButton_;
    std::function<void()> settingsAction_;
};
