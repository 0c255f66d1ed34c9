#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/aerodata/MovingMapWaypoints.h"
#include "app/instruments/AbstractInstrumentView.h"
#include "kit/ui/PLDLayer.h"
#include "app/map/ApproachChartToggle.h"
#include "app/map/BitmapSet.h"
#include "app/map/GPSDataBar.h"
#include "app/map/GPSViewOverlay.h"
#include "app/map/MapCommands.h"
#include "app/map/MapCrosshair.h"
#include "app/map/MapLabelRasters.h"
#include "app/map/MapHitTester.h"
#include "app/map/MapManagerView.h"
#include "app/map/MapPopups.h"
#include "app/map/MapRouteEditor.h"
#include "app/map/MapState.h"
#include "app/map/MapTouchController.h"
#include "app/map/NearbyZonesSearch.h"
#include "app/map/VisibleWaypoints.h"
#include "app/map/WaypointOverlayOwner.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/Ref.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIPopoverController.h"

class ActiveRoute;
class EditActionsToolbarController;
class GPSView;
class MapManager;
class MapPanelsController;
class UIControl;

// Forwards the drawing of the map's drawn layers to the view, which it holds
// unretained; the view owns it.
class GPSViewLayerDelegate : public NSObject, public CALayerDelegate {
public:
    explicit GPSViewLayerDelegate(GPSView* view) : theView(view) {}
    void drawLayerInContext(CALayer* layer, CGContextRef context) override;
    GPSView* theView;
};

// The shared moving map: the layer tree over which the map background, the
// aeronautical overlay, the route and the scale bar are drawn, its persisted
// settings, and what a position or course update does to it. What it shows
// (centre, scale, orientation, target) is a MapState, the shared one for the
// shared view; the accessors below read and write it. Scales are points per
// nautical mile; positions and angles in degrees. Main thread only.
class GPSView : public AbstractInstrumentView,
                public MapManagerView,
                public MovingMapWaypoints,
                public UIActionSheetDelegate,
                public UIAlertViewDelegate,
                public WaypointOverlayOwner,
                private NearbyZonesSearch::Host {
public:
    struct PathPoint {
        double latitude, longitude;
    };
    struct Coordinate {
        float longitude = 0, latitude = 0;
    };

    static constexpr float kMinScale = MapState::kMinScale;
    static constexpr double kMaxScale = MapState::kMaxScale;
    static constexpr float kDefaultScale = MapState::kDefaultScale;
    static constexpr uint32_t kDefaultFilteredMask = 0x1ffffffe;
    static constexpr std::size_t kFlightPathLength = 20;
    static constexpr double kFlightPathInterval = 12;

    // The one map, on the process's sensor hub, map manager and map state.
    static GPSView* sharedView();
    // The shared view once something has made it, else null: for callers that
    // only bring it up to date (making it starts the sensors hub).
    static GPSView* sharedViewIfMade();
    // A map of its own on the given sensors manager; its background comes
    // from the given map manager (none without one), what it shows is the
    // given state and its route points the given route's (new ones without).
    GPSView(CGRect frame, SensorsManager* sensors, MapManager* mapManager = nullptr, MapState* state = nullptr,
            ActiveRoute* route = nullptr);
    ~GPSView() override;

    // The scale the settings keep: within kMinScale … kMaxScale.
    static double clampedScale(double scale) { return MapState::clampedScale(scale); }
    // What the map shows.
    MapState* state() const noexcept { return state_.get(); }

    // Layers and layout.
    void initSettings();
    void layoutSubviews() override;
    // A map taken off the screen drops its pending redraw: it lays out and
    // redraws again when it comes back.
    void didMoveToWindow() override;
    void positionLayers();
    std::string instrumentSetupNib() const override { return "GPSSetupView"; }
    InstrumentSetupBar* setupView() override { return nullptr; }
    CALayer* rotationLayer() const noexcept { return rotationLayer_.get(); }
    CALayer* terrainLayer() override { return terrainLayer_.get(); }
    CALayer* overlayLayer() const noexcept { return overlayLayer_.get(); }
    CALayer* navplanLayer() const noexcept { return navplanLayer_.get(); }
    CALayer* scaleAndInfoLayer() const noexcept { return scaleAndInfoLayer_.get(); }
    GPSViewLayerDelegate* layerDelegate() const noexcept { return ld_.get(); }
    CGRect contextRect() const override { return contextRect_; }
    bool manualMode() const override { return AbstractInstrumentView::manualMode(); }
    // The view's rectangle in the overlay layer's points, turned with the map.
    Ref<CGPath> pathForVisibleRegionInOverlay() override;
    // Draws the route, overlay or scale layer into the context (GPSViewOverlay).
    void myDrawLayer(CALayer* layer, CGContextRef context);
    GPSViewOverlay& overlay() noexcept { return *overlay_; }

    // Settings.
    Ref<NSMutableDictionary> settings() const override;
    void setSettings(NSDictionary* settings) override;
    void updateUnits() override;
    bool useMagneticNorth() const override { return useMC_; }

    // Display update.
    void updateDisplay(NSNotification* notification) override;
    void updateCourse(NSNotification* notification) override;
    void mySetNeedsDisplay() override;
    void updateTerrain();
    void checkForNextLeg();
    void storeLatitude(double latitude, double longitude, double timestamp);

    // The target: announced, taken, its leg named, the approach zoom armed
    // again (MapCommands).
    void setWaypoint(Ref<NSDictionary> waypoint) override;

    // A rectangle in degrees centred on the point: the square inscribed in
    // the circle of the radius (nautical miles).
    static CGRect getRectForPoint(float longitude, float latitude, float radius);
    // The approach chart's alternatives and their button.
    ApproachChartToggle& chartToggle() noexcept { return chartToggle_; }

    // The commands of the map (MapCommands) and its touches (MapTouchController).
    MapCommands& commands() noexcept { return *commands_; }
    MapTouchController& touchController() noexcept { return *touch_; }

    // The clear button: with a target or an approach chart shown, a sheet
    // offers to clear the selection ("kClearSelection"); otherwise nothing.
    void clearAll() { commands_->clearAll(); }
    // Clears the target without asking.
    void _clearAll() { commands_->_clearAll(); }
    // The clear sheet's other answer: the approach chart and its button go
    // until the automatic choice finds another chart.
    void hideApproachChart();
    // The nearby button: the nearest airport becomes the target, after an
    // alert when a target is already set.
    void selectNearestAirfield() { commands_->selectNearestAirfield(); }
    void _selectNearestAirfield() { commands_->_selectNearestAirfield(); }
    // The select sheet (clear, waypoints, nearest airport); the base's
    // selectPOI opens the waypoint search at once.
    using AbstractInstrumentView::selectPOI;
    void selectPOI(NSObject*) { commands_->selectPOI(); }
    UIActionSheet* clearActionSheet() const noexcept { return commands_->clearActionSheet(); }
    UIAlertView* replaceAlert() const noexcept { return commands_->replaceAlert(); }
    void actionSheet_clickedButtonAtIndex(UIActionSheet* sheet, long buttonIndex) override
    {
        commands_->actionSheetAnswered(sheet, buttonIndex);
    }
    void alertView_clickedButtonAtIndex(UIAlertView* alert, long buttonIndex) override
    {
        commands_->alertAnswered(alert, buttonIndex);
    }
    void addWaypointToDB() { commands_->addWaypointToDB(); }
    void didAddWaypointToDB(const std::string* rowId) { commands_->didAddWaypointToDB(rowId); }
    void toggleMapMode(NSObject*) { commands_->toggleMapMode(); }
    void refreshMapModeButton() override { commands_->refreshMapModeButton(); }
    void displayReplayToolbar(NSObject*) { commands_->displayReplayToolbar(); }
    void showElevationWindow() { commands_->showElevationWindow(); }
    // Positions and the points of the drawn layers, both ways.
    CGPoint pointForLon(double longitude, double latitude) const { return commands_->pointForLon(longitude, latitude); }
    void lonLatForPoint(double& longitude, double& latitude, CGPoint point) const
    {
        commands_->lonLatForPoint(longitude, latitude, point);
    }

    // Touches: pan, zoom and rotation (MapTouchController).
    void touchesBegan(const UITouchSet& touches) override { touch_->touchesBegan(touches); }
    void touchesMoved(const UITouchSet& touches) override { touch_->touchesMoved(touches); }
    void touchesEnded(const UITouchSet& touches) override { touch_->touchesEnded(touches); }
    void touchesCancelled(const UITouchSet& touches) override { touch_->touchesCancelled(touches); }
    void panToLon(double longitude, double latitude) override { touch_->panToLon(longitude, latitude); }
    void constrainPanPosition() { touch_->constrainPanPosition(); }
    CGPoint pointForTouchInOverlayLayer(CGPoint point) const { return touch_->pointForTouchInOverlayLayer(point); }
    void updatePathForVisibleRegionInOverlay() { touch_->updatePathForVisibleRegionInOverlay(); }
    std::vector<double> viewVisibleArea() const { return touch_->viewVisibleArea(); }

    // The data bar whose labels the map fills (connected by the bar's maker),
    // and the view the map shows it in: the screen hosting the map, or
    // without one the map's own parent.
    void setDataBar(GPSDataBar* bar, UIView* home = nullptr) noexcept
    {
        dataBar_ = bar;
        dataBarHome_ = home;
    }
    GPSDataBar* dataBar() const noexcept { return dataBar_; }
    // The navigation-data bar as a view, for screens that place it themselves
    // (the main screen's 3D layouts); not retained by the caller.
    UIView* getSetupView() const noexcept { return dataBar_; }
    // Whether the map shows its data bar itself; no redraw.
    void setDisplayNavInfo(bool display) noexcept { displayNavInfo_ = display; }
    bool displayNavInfo() const noexcept { return displayNavInfo_; }
    // Shown: takes the bar down. Hidden: lays it along the bottom of its home
    // view and shows it there. Nothing while another view holds the bar.
    void toggle(NSObject* sender);
    // The settings button's action: the edit toolbar (made on first use
    // over this map) at the top-left corner of the map's parent, on top; the
    // next touch on the map takes it away.
    void placeEditToolbar();
    EditActionsToolbarController* editToolbar();
    // The waypoint popover on a tablet, or null when none is up.
    UIPopoverController* waypointPopOver() const noexcept { return popups_->waypointPopOver(); }
    // The buttons over the map (mode, player, settings), the data bar shown.
    void buildControlButtons() { commands_->buildControlButtons(); }
    void setWaypointPopOver(Ref<UIPopoverController> popover) { popups_->setWaypointPopOver(std::move(popover)); }

    // Picking on the map (MapHitTester, MapPopups): a tap at a point of the
    // overlay layer whose finger came down at `touchPoint` in this view opens
    // what lies there; the waypoints within reach of a still finger.
    void tapHitTest(CGPoint point, CGPoint touchPoint) { popups_->tapHitTest(hitScene(), point, touchPoint); }
    Ref<NSArray> waypointsAtPosition(CGPoint point) { return MapHitTester::waypointsAtPosition(hitScene(), point); }
    void presentOverlayForWaypoint(Ref<NSDictionary> waypoint) { popups_->presentOverlayForWaypoint(std::move(waypoint)); }
    UIView* overlayForWaypoint(NSDictionary* waypoint) { return popups_->overlayForWaypoint(waypoint); }
    void didSelectRowAtIndex(long row) { popups_->didSelectRowAtIndex(row); }
    // What the map shows at this moment, as the hit tests read it.
    MapHitTester::Scene hitScene();
    MapPopups& popups() noexcept { return *popups_; }
    NSDictionary* closestWaypoint() const noexcept { return popups_->closestWaypoint(); }
    void setClosestWaypoint(Ref<NSDictionary> waypoint) override { popups_->setClosestWaypoint(std::move(waypoint)); }
    // The phone's card over the map ("overlay" names the drawn layers' painter here).
    UIView* overlayView() const noexcept { return popups_->overlay(); }
    void setOverlayView(Ref<UIView> overlay) { popups_->setOverlay(std::move(overlay)); }
    MapPopupBubble* waypointsPopOver() const noexcept { return popups_->waypointsPopOver(); }
    void setWaypointsPopOver(Ref<MapPopupBubble> bubble) { popups_->setWaypointsPopOver(std::move(bubble)); }
    std::mutex& dbLock() { return zoneSearch_.dbLock(); }
    // The waypoint card's action on the picked waypoint: the card leaves the
    // screen, then (outside edit mode) the sheet that gives it to the map or
    // an instrument.
    void waypointAction(NSObject*) override { commands_->waypointAction(false); }
    // The selector's choice goes to the assign-to sheet, as a tapped waypoint
    // does; in edit mode it joins the route.
    void takeSelectedWaypoint(Ref<NSMutableDictionary> waypoint, NSObject*) override
    {
        setClosestWaypoint(std::move(waypoint));
        commands_->waypointAction(true);
    }
    // A chart row of the card: that chart goes on the map, its middle at the
    // centre, and stays until it is hidden (no automatic choice meanwhile).
    void displaySpecificApproachChart(CalibratedChart* chart) override;
    // The route points the map shows: the active route's (none without an
    // active plan).
    NSArray* flightPlan() const { return commands_->flightPlan(); }
    void setFlightPlan(Ref<NSArray> route) { commands_->setFlightPlan(std::move(route)); }
    void addWaypointToFlightPlan(Ref<NSDictionary> waypoint) { routeEditor_->addWaypointToFlightPlan(std::move(waypoint)); }

    // Route editing (MapRouteEditor).
    MapRouteEditor& routeEditor() noexcept { return *routeEditor_; }
    void enterEditMode(bool edit) { routeEditor_->enterEditMode(edit); }
    Ref<NSDictionary> navplanPointForTouch(CGPoint point) { return routeEditor_->navplanPointForTouch(point); }
    Ref<NSDictionary> dbWaypointForTemporaryWaypoint(NSDictionary* waypoint) const
    {
        return routeEditor_->dbWaypointForTemporaryWaypoint(waypoint);
    }
    // The still finger's action, where the last finger came down.
    void createWaypointLongTouch()
    {
        routeEditor_->createWaypointLongTouch(pointForTouchInOverlayLayer(touch_->originalTouchPoint()));
    }
    void affectLegToElevationView() { routeEditor_->affectLegToElevationView(); }
    std::size_t indexInFlightPlanForWaypoint(NSDictionary* waypoint, std::size_t start) const
    {
        return routeEditor_->indexInFlightPlanForWaypoint(waypoint, start);
    }
    NSDictionary* editingWaypoint() const noexcept { return touch_->editingWaypoint(); }
    NSDictionary* temporaryWaypoint() const noexcept { return commands_->temporaryWaypoint(); }
    void setTemporaryWaypoint(Ref<NSDictionary> waypoint) { commands_->setTemporaryWaypoint(std::move(waypoint)); }

    double currentScale() const noexcept { return state_->scale(); }
    void setCurrentScale(double scale) noexcept { state_->setScale(scale); }
    double currentPanLongitude() const noexcept { return state_->centreLongitude(); }
    double currentPanLatitude() const noexcept { return state_->centreLatitude(); }
    void setCurrentPan(double longitude, double latitude) noexcept { state_->setCentre(longitude, latitude); }
    double currentPanAngle() const noexcept { return state_->angle(); }
    double latestValidLongitude() const noexcept { return state_->latestValidLongitude(); }
    double latestValidLatitude() const noexcept { return state_->latestValidLatitude(); }
    Coordinate lowerLeftCoordinate() const noexcept { return lowerLeftCoordinate_; }
    Coordinate topLeftCoordinate() const noexcept { return topLeftCoordinate_; }
    double lowerDisplayedDistance() const noexcept { return lowerDisplayedDistance_; }
    double upperDisplayedDistance() const noexcept { return upperDisplayedDistance_; }
    double verticalDisplayedDistance() const noexcept { return verticalDisplayedDistance_; }
    bool panned() const noexcept { return state_->panned(); }
    void setPanned(bool panned) noexcept { state_->setPanned(panned); }
    bool rotable() const noexcept { return state_->trackUp(); }
    void setRotable(bool rotable) noexcept { state_->setTrackUp(rotable); }
    bool zooming() const noexcept { return zooming_; }
    void setZooming(bool zooming) noexcept { zooming_ = zooming; }
    float currentScaleFactor() const noexcept { return currentScaleFactor_; }
    void setCurrentScaleFactor(float factor) noexcept { currentScaleFactor_ = factor; }
    bool disableEvents() const noexcept { return disableEvents_; }
    void setDisableEvents(bool disable) noexcept { disableEvents_ = disable; }
    bool editMode() const noexcept { return editMode_; }
    void setEditMode(bool edit) noexcept { editMode_ = edit; }
    // The widgets and the shown waypoint types are the state's; setting
    // either redraws the layer that draws them.
    int displayOptionsMask() const noexcept { return state_->widgetMask(); }
    void setWidgetMask(int mask);
    uint32_t filteredMask() const noexcept { return state_->filteredMask(); }
    void setFilteredMask(uint32_t mask);
    bool nightMode() const noexcept { return state_->nightMode(); }
    bool terrainDisabled() const noexcept { return state_->terrainDisabled(); }
    // The hosting screen's hooks: drawing on when the map shows; off, with
    // the cached tiles dropped, when it is hidden.
    void setupLayers() { disableEvents_ = false; }
    void cleanCachedData();

    // The setup panels over the map's parent, made on first use; the
    // actions of their controls forward to them.
    MapPanelsController& panels();
    void zonesPanel(NSObject* sender);
    void waypointsPanel(NSObject* sender);
    void mapsPanel(NSObject* sender);
    void setOverlaySettings(NSObject* sender);
    void airspaceFilter(UIControl* sender);
    void waypointsFilter(UIControl* sender);
    void toggleTerrain(NSObject* sender);
    void toggleNightMode(NSObject* sender);

    // Crosshair mode (MapCrosshair): the centre's coordinates shown, the
    // cross drawn on the scale layer, the centre made the target on demand.
    bool addPointMode() const noexcept { return crosshair_.isOn(); }
    void enableAddPointMode() { crosshair_.enable(); }
    void disableAddPointMode() { crosshair_.disable(); }
    void updateCoordinates() { crosshair_.updateCoordinates(); }
    void setArbitraryWaypoint(NSObject*) { crosshair_.setArbitraryWaypoint(); }
    void drawGuides(CGContextRef context) const { MapCrosshair::drawGuides(context, bounds().size); }
    MapCrosshair& crosshair() noexcept { return crosshair_; }
    bool showWeatherOnMap() const noexcept { return showWeatherOnMap_; }
    void setShowWeatherOnMap(bool show) noexcept { showWeatherOnMap_ = show; }
    bool allowManualRotate() const noexcept { return allowManualRotate_; }
    const std::string& directToString() const noexcept { return directToString_; }
    double autozoomNotified() const noexcept { return autozoomNotified_; }
    const std::string& flightPlanPath() const noexcept { return flightPlanPath_; }
    // Whether a delayed display update is waiting (layout schedules one).
    bool displayUpdatePending() const noexcept { return delayedUpdate_ && delayedUpdate_->isValid(); }

    // The recorded-flight replay's bar over the map, and its player button.
    void setReplayToolbar(Ref<UIView> toolbar);
    UIView* replayToolbar() const noexcept { return replayToolbar_.get(); }
    void hideReplayToolbar();
    // Shows the player button while the replay bar is up; with `restart` the
    // track starts again (its time stamp goes back to 0).
    void updatePlayerButton(bool restart = false);
    // A replay has started: the player button comes on (it opens the bar)
    // and the track starts again.
    void replayDidStart();
    UIButton* playerButton() const noexcept { return playerButton_.get(); }

    // The flown track: at most kFlightPathLength points, oldest first.
    const std::vector<PathPoint>& flightPath() const noexcept { return flightPath_; }
    void addFlightPathPoint(PathPoint point);
    void clearFlightPath();
    double flightPathTimestamp() const noexcept { return flightPathTimestamp_; }

    // Nearby waypoints and zones: the waypoint cache reloaded around the
    // centre, its lists handed over by type, the zones searched on a thread.
    void findNearbyWaypoints() override;
    Ref<NSArray> cachedNearbyWaypoints() override { return cachedNearbyWaypoints_; }
    void setCachedNearbyWaypoints(Ref<NSArray> waypoints) override { cachedNearbyWaypoints_ = std::move(waypoints); }
    void sortVisibleWaypoints() override { visibleWaypoints_.sortVisibleWaypoints(cachedNearbyWaypoints_.get()); }
    void reloadWaypoints(Ref<NSArray> waypoints) override;
    void notifyOnUpdates() override;
    void findNearbyZones() override { zoneSearch_.findNearbyZones(); }
    // The map's label factory: the waypoint cache that takes it drops the
    // pictures of the names that left its area.
    Ref<ToponymsFactory> makeTopoRasterFactory() override { return labelRasters_; }
    // The nearby waypoints of a type, heaviest first (empty outside 0 to 31).
    const NSArray* visibleWaypoints(int type) const { return visibleWaypoints_.listForType(type); }
    NearbyZonesSearch& zoneSearch() noexcept { return zoneSearch_; }

    // Takes the aircraft symbol of the shared symbol set again and redraws.
    void updatePlaneWidget();
    BitmapSet* planeSymbolSet() const noexcept { return planeSymbolSet_.get(); }
    // The aircraft symbol: the top view of the symbol set.
    Ref<UIImage> planeImage() const;

    // The label of the target's runway centre lines (approach), or nil.
    UIImage* cachedExtendedRunwayImage() const noexcept { return cachedExtendedRunwayImage_.get(); }
    // A temporary user waypoint at a position, its elevation from the terrain.
    Ref<NSDictionary> makeTempWaypointAtLon(double longitude, double latitude) const;

    // Replaces the list of one type as it is (ordered heaviest first).
    void setVisibleWaypoints(int type, const Ref<NSArray>& waypoints)
    {
        visibleWaypoints_.setListForType(type, waypoints.get());
    }
    static constexpr int kWaypointTypeCount = VisibleWaypoints::kTypeCount;

    // The label pictures of the waypoint identifiers and the leg: the view's
    // own label factory unless another is set (none: no labels).
    MapLabelRasters* labelRasters() const noexcept { return labelRasters_.get(); }
    void setLabelRasters(Ref<MapLabelRasters> rasters) { labelRasters_ = std::move(rasters); }

private:
    // Read the unit text and the layers' drawing state; the commands keep
    // the target and the buttons.
    friend class GPSViewOverlay;
    friend class MapCommands;
    friend class MapRouteEditor;

    void makeLayers();
    void recomputeDisplayedArea();
    void fillDataBar(bool validFix, double groundElevation);
    void setInnerRotation(double degrees);
    void setDrawnScale(double factor);
    void scheduleDisplayUpdate();
    void mapCentre(double& longitude, double& latitude) override;
    void updateZonesCacheForLon(double longitude, double latitude) override;
    void performOnMainThread(std::function<void()> task, bool wait) override;
    // The base's target into the state.
    void publishTarget();
    // The layers that draw what the state chose are drawn again.
    void displayOptionsChanged();
    void showNightLook();
    void keepEditToolbarOnTop();

    Ref<MapState> state_;
    Ref<ActiveRoute> route_;
    MapManager* mapManager_;
    // The shared view takes the shared map manager when it first draws (it
    // is made with the view's first background, not with the view).
    bool usesSharedMapManager_ = false;
    Ref<GPSViewLayerDelegate> ld_;
    Ref<PLDLayer> rotationLayer_, terrainLayer_, overlayLayer_, navplanLayer_, scaleAndInfoLayer_;
    CGRect contextRect_ = CGRectMake(0, 0, 520, 520);
    float currentScaleFactor_ = 1;
    Coordinate lowerLeftCoordinate_, topLeftCoordinate_;
    double lowerDisplayedDistance_ = 0, upperDisplayedDistance_ = 0, verticalDisplayedDistance_ = 0;
    bool zooming_ = false, editMode_ = false, disableEvents_ = false;
    bool useMC_ = false, allowManualRotate_ = false, showWeatherOnMap_ = false;
    std::string directToString_;
    std::string flightPlanPath_;
    double autozoomNotified_ = 50;
    Ref<UIImage> cachedExtendedRunwayImage_;
    std::vector<PathPoint> flightPath_;
    double flightPathTimestamp_ = 0;
    GPSDataBar* dataBar_ = nullptr;
    UIView* dataBarHome_ = nullptr;
    // The big-instrument screen shows the bar from the start.
    bool displayNavInfo_ = true;
    Ref<NSTimer> delayedUpdate_;

    Ref<UIView> replayToolbar_;
    Ref<UIButton> playerButton_;
    Ref<BitmapSet> planeSymbolSet_;
    Ref<NSArray> cachedNearbyWaypoints_;
    VisibleWaypoints visibleWaypoints_;
    Ref<MapLabelRasters> labelRasters_;
    std::unique_ptr<GPSViewOverlay> overlay_;
    std::unique_ptr<MapCommands> commands_;
    std::unique_ptr<MapTouchController> touch_;
    std::unique_ptr<MapRouteEditor> routeEditor_;
    Ref<MapPanelsController> panels_;
    Ref<EditActionsToolbarController> editToolbar_;
    MapCrosshair crosshair_ {*this};
    std::unique_ptr<MapPopups> popups_ {std::make_unique<MapPopups>(*this)};
    ApproachChartToggle chartToggle_ {*this, [this] { mySetNeedsDisplay(); }, [this] { scheduleDisplayUpdate(); }};
    // Last: its threads are joined before the rest of the view goes.
    NearbyZonesSearch zoneSearch_ {this};
};
