/*
 * Draws the moving map and keeps it in step with the sensors, the shared map state and the target.
 * A sensor update enters at updateDisplay, which takes one snapshot, moves the map centre unless
 * the user has panned, recomputes the displayed area, asks for a redraw and then fills the data
 * bar. The redraw goes through mySetNeedsDisplay: the map manager draws the tiles, while the
 * overlay, route and scale layers come back through the layer delegate to the overlay painter.
 * Course updates turn the inner layers separately. Scale, centre, angle and panned flag live in
 * state_, so they must be set before a redraw is asked for. The layers have to exist before night
 * look, layout or any redraw runs.
 */
#include "app/map/GPSView.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

#include "app/aerodata/OpenAirManager.h"
#include "app/aerodata/PlatformWaypointsCache.h"
#include "app/aerodata/WaypointVocabulary.h"
#include "kit/ui/AbstractLayer.h"
#include "app/map/ApproachChartsManager.h"
#include "app/map/EditActionsToolbarController.h"
#include "app/map/ElevationCompositionView.h"
#include "app/map/GeoGridOverlay.h"
#include "app/map/MapManager.h"
#include "app/map/MapPanelsController.h"
#include "app/map/MapTile.h"
#include "app/map/MapTileLoader.h"
#include "app/map/TopoRasterFactory.h"
#include "app/navplan/ActiveRoute.h"
#include "app/sensors/InputAdapterFlightReplay.h"
#include "app/sensors/SensorsGeodesy.h"
#include "app/services/WeatherSourceObjc.h"
#include "app/terrain/ElevationManager.h"
#include "pelindor/aircraft/AircraftInfo.h"
#include "pelindor/briefing/NotamsDatabase.h"
#include "platform/diagnostics/Diagnostics.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/CATransaction.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIScreen.h"
#include "qlx/bridge/FoundationBridge.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseStringFromText.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/localisation/BaseLocalizationManager.h"

namespace {

// Gives a borrowed pointer: the temporary reference ends with the statement, so the value is good
// only while the dictionary still holds it. A null dictionary reads like one without the key.
NSObject* entry(NSDictionary* dictionary, const char* name)
{
    return dictionary ? dictionary->objectForKey(nsString(name).get()).get() : nullptr;
}

// A missing value and one that is not a number both give the fallback, which lets setSettings run
// on a null or partly filled dictionary without checks of its own.
double numberFor(NSDictionary* dictionary, const char* name, double fallback)
{
    auto* number = dynamic_cast<NSNumber*>(entry(dictionary, name));
    return number ? number->doubleValue() : fallback;
}

// The result is borrowed from the user defaults and null for an unset key. Callers cast it
// dynamically, so a value of the wrong type is treated as unset.
NSObject* defaultsValue(const char* name)
{
    return NSUserDefaults::standardUserDefaults()->objectForKey(nsString(name).get()).get();
}

// A null label is skipped, so callers need not test each label of the bar.
void setLabel(UILabel* label, const std::string& text)
{
    if (label)
        label->setText(NSString::stringWithUTF8String(text.c_str()));
}

constexpr double kRadiansPerDegree = M_PI / 180;

// The approach zoom: below each distance (nautical miles) to the target the
// scale is raised to at least its value, once per target.
struct ApproachStep {
    double distance, scale;
};
// The order matters: checkForNextLeg takes the first step that fits, so the steps run from the
// nearest to the farthest. A target first seen at 4 miles skips 1.2 and 2, takes 5 and raises the
// scale to at least 35. At 4.5 miles later nothing happens, because 5 has been noted and 10 is
// larger than that.
constexpr ApproachStep kApproachSteps[] = {{1.2, 115}, {2, 70}, {5, 35}, {10, 22}};

// A layout reached from inside a layout changes nothing.
bool layoutUnderWay = false;

}  // namespace

// The view's destructor clears theView, so a layer that is drawn after the view has gone draws
// nothing.
void GPSViewLayerDelegate::drawLayerInContext(CALayer* layer, CGContextRef context)
{
    if (theView)
        theView->myDrawLayer(layer, context);
}

namespace {
// Kept apart from the static in sharedView so that a caller can ask for the view without causing
// it to be made.
std::atomic<GPSView*> madeSharedView {nullptr};
}  // namespace

GPSView* GPSView::sharedView()
{
    // One view for the life of the application.
    static GPSView* const shared = [] {
        // The map manager is left null here; the flag on the next statement lets updateTerrain
        // fetch the shared one at the first redraw. The frame is only a start, as the autoresizing
        // mask and layoutSubviews fit the view to its parent.
        auto* view = new GPSView(CGRectMake(0, 0, 320, 411), SensorsManager::sharedManager(), nullptr,
                                 MapState::sharedState(), ActiveRoute::sharedRoute());
        view->usesSharedMapManager_ = true;
        // This count is not given back here, which keeps the view alive for the run, as the raw
        // static pointer owns nothing.
        view->retain();
        // Set before the calls below, so code they reach can find the view through
        // sharedViewIfMade. Calling sharedView from there would enter the static's initialisation
        // a second time.
        madeSharedView = view;
        MovingMapWaypoints::setShared(view);
        // One load covers a long flight's stretch; made after the view is
        // shared, so that the cache names its labels with the view's factory.
        PlatformWaypointsCache::sharedCache()->setCachedRadius(150);
        return view;
    }();
    return shared;
}

// Null until sharedView has built the view. The atomic pointer makes the read itself well defined
// from another thread; it says nothing about using the view there.
GPSView* GPSView::sharedViewIfMade()
{
    return madeSharedView.load();
}

// A null state or route is replaced by a private one, so such a view shares neither with the
// others, while a null map manager is kept as it is. The route editor takes a reference to
// *route_, so route_ has to be declared before routeEditor_ in the class: members are initialised
// in order of declaration, not in the order written here.
GPSView::GPSView(CGRect frame, SensorsManager* sensors, MapManager* mapManager, MapState* state, ActiveRoute* route)
    : AbstractInstrumentView(frame, sensors), state_(state ? Ref<MapState>(state) : makeRef<MapState>()),
      route_(route ? Ref<ActiveRoute>(route) : makeRef<ActiveRoute>()), mapManager_(mapManager), playerButton_(UIButton::buttonWithType(UIButtonTypeCustom)),
      labelRasters_(makeRef<TopoRasterFactory>()), overlay_(std::make_unique<GPSViewOverlay>(*this)),
      commands_(std::make_unique<MapCommands>(*this)), touch_(std::make_unique<MapTouchController>(*this)),
      routeEditor_(std::make_unique<MapRouteEditor>(*this, *route_))
{
    planeSymbolSet_ = BitmapSet::sharedSet();
    // Only sets memory aside; the limit on the number of points is kept by addFlightPathPoint.
    flightPath_.reserve(100);
    setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleWidth |
                        UIViewAutoresizingFlexibleRightMargin | UIViewAutoresizingFlexibleTopMargin |
                        UIViewAutoresizingFlexibleHeight | UIViewAutoresizingFlexibleBottomMargin);
    // Makes the layers, so it has to come before showNightLook below and before any observer that
    // marks a layer for drawing.
    initSettings();
    MapTouchController::Actions touchActions;
    touchActions.dismissOverlays = [this] {
        if (MapPopupBubble* bubble = popups_->waypointsPopOver())
            bubble->hide(true);
        if (UIView* card = popups_->overlay()) {
            card->removeFromSuperview();
            popups_->setOverlay(nullptr);
        }
        // Asking for the view of a toolbar not yet loaded would load it just to remove it, hence
        // the test first.
        if (editToolbar_ && editToolbar_->isViewLoaded())
            editToolbar_->view()->removeFromSuperview();
    };
    // Both ends of the gesture are passed on: where the finger is now and where it first came
    // down.
    touchActions.tap = [this](CGPoint point) { tapHitTest(point, touch_->originalTouchPoint()); };
    touchActions.longTouch = [this](CGPoint point) { routeEditor_->createWaypointLongTouch(point); };
    touchActions.routePointAt = [this](CGPoint point) { return routeEditor_->navplanPointForTouch(point); };
    touchActions.dragRoutePoint = [this](CGPoint point) {
        routeEditor_->dragEditingWaypoint(touch_->editingWaypoint(), point);
    };
    touch_->setActions(std::move(touchActions));
    // Over the map's layers.
    playerButton_->setHidden(true);
    addSubview(playerButton_);
    // Points flown in a replay are dropped when it closes, so they do not join up with the
    // positions that follow. The null object accepts the notification from any sender.
    NSNotificationCenter::defaultCenter()->addObserver(
        this,
        [this](NSNotification*) {
            hideReplayToolbar();
            clearFlightPath();
        },
        nsString(InputAdapterFlightReplay::kReplayDidCloseNotification).get(), nullptr);
    NSNotificationCenter::defaultCenter()->addObserver(
        this, [this](NSNotification*) { replayDidStart(); },
        nsString(InputAdapterFlightReplay::kReplayDidStartNotification).get(), nullptr);
    // Filtered by this view's own state object, and the route observer below by its own route:
    // changes to another view's state or plan do not redraw this map.
    NSNotificationCenter::defaultCenter()->addObserver(
        this, [this](NSNotification*) { displayOptionsChanged(); },
        nsString(MapState::kDisplayDidChangeNotification).get(), state_.get());
    // Another plan's points are drawn.
    NSNotificationCenter::defaultCenter()->addObserver(
        this, [this](NSNotification*) { mySetNeedsDisplay(); },
        nsString(ActiveRoute::kActiveRouteDidChangeNotification).get(), route_.get());
    showNightLook();
    // The shared symbol set has dropped itself by then (it observes first).
    NSNotificationCenter::defaultCenter()->addObserver(
        this, [this](NSNotification*) { updatePlaneWidget(); },
        nsString(AircraftInfo::kDefaultAircraftDidChangeNotification).get(), nullptr);
}

GPSView::~GPSView()
{
    // The base removes this view's observations.
    if (delayedUpdate_)
        delayedUpdate_->invalidate();
    // The shared chart manager outlives this view.
    if (ApproachChartsManager* charts = ApproachChartsManager::sharedManager())
        charts->forgetView(&chartToggle_);
    // Layers are reference counted and something else may still hold one, so the delegate is cut
    // off from the view first and then taken from each layer before it is released.
    if (ld_)
        ld_->theView = nullptr;
    for (const Ref<PLDLayer>& layer : {rotationLayer_, terrainLayer_, overlayLayer_, navplanLayer_, scaleAndInfoLayer_})
        if (layer) {
            layer->setDelegate(nullptr);
            layer->removeFromSuperlayer();
        }
}

void GPSView::initSettings()
{
    currentScaleFactor_ = 1;
    state_->setWidgetMask(0);
    WaypointVocabulary::cacheSymbols();
    // A working size until the first layout puts the overlay layer's real bounds here. It is not
    // zero, so an area computed before then still has an extent.
    contextRect_ = CGRectMake(0, 0, 520, 520);
    state_->setScale(kDefaultScale);
    setOpaque(true);
    setClipsToBounds(true);
    setBackgroundColor(MapTile::placeHolderColor());
    // The layers are made once even if the settings are initialised again; a second set would be
    // stacked on the first.
    if (!layerSetupDone_) {
        layer()->setActions(Ref<NSDictionary>(nullActions()));
        makeLayers();
        layerSetupDone_ = true;
        setNeedsLayout();
    }
}

// Builds the layer tree. The rotation layer is a fixed holder with terrain at the bottom, then
// overlay, then route. Course turns are applied to those three and not to the holder. The scale
// and info layer is the holder's sibling above it, so its text stays upright when the map turns.
void GPSView::makeLayers()
{
    CATransaction::begin();
    ld_ = makeRef<GPSViewLayerDelegate>(this);
    const double screenScale = UIScreen::mainScreen()->scale();
    const auto prepare = [&](const Ref<PLDLayer>& layer, bool drawn) {
        layer->setActions(Ref<NSDictionary>(PLDLayer::nullActions()));
        layer->setContentsScale(screenScale);
        if (drawn)
            layer->setDelegate(ld_.get());
    };
    rotationLayer_ = PLDLayer::layer();
    rotationLayer_->setFrame(bounds());
    rotationLayer_->setHidden(false);
    rotationLayer_->setBackgroundColor(MapTile::placeHolderColor());
    prepare(rotationLayer_, false);
    layer()->addSublayer(rotationLayer_);

    terrainLayer_ = PLDLayer::layer();
    overlayLayer_ = PLDLayer::layer();
    navplanLayer_ = PLDLayer::layer();
    for (const Ref<PLDLayer>& inner : {terrainLayer_, overlayLayer_, navplanLayer_}) {
        inner->setFrame(rotationLayer_->bounds());
        // The terrain layer gets no delegate, so myDrawLayer is not called for it: its picture
        // comes by way of the map manager in updateTerrain.
        prepare(inner, inner != terrainLayer_);
        rotationLayer_->addSublayer(inner);
    }
    scaleAndInfoLayer_ = PLDLayer::layer();
    scaleAndInfoLayer_->setFrame(bounds());
    prepare(scaleAndInfoLayer_, true);
    layer()->addSublayer(scaleAndInfoLayer_);
    CATransaction::commit();
}

void GPSView::layoutSubviews()
{
    if (!layoutUnderWay) {
        layoutUnderWay = true;
        const CGRect b = bounds();
        // The inner layers are squares with the view's diagonal as their side, so no corner of the
        // view is bare at any angle. For a view of 320 x 411 the side is about 520.9.
        const double d = std::sqrt(b.size.width * b.size.width + b.size.height * b.size.height);
        // The layers are laid out unturned. In track-up mode the next updateCourse, or a redraw
        // while panned, gives them their angle again.
        setInnerRotation(0);
        CATransaction::begin();
        CATransaction::setDisableActions(true);
        rotationLayer_->setBounds(CGRectMake(0, 0, d, d));
        rotationLayer_->setPosition(CGPointMake(CGRectGetMidX(b), CGRectGetMidY(b)));
        for (const Ref<PLDLayer>& inner : {terrainLayer_, overlayLayer_, navplanLayer_}) {
            inner->setBounds(CGRectMake(0, 0, d, d));
            inner->setPosition(CGPointMake(d / 2, d / 2));
        }
        scaleAndInfoLayer_->setBounds(b);
        scaleAndInfoLayer_->setPosition(CGPointMake(CGRectGetMidX(b), CGRectGetMidY(b)));
        CATransaction::commit();
        // From here on the drawing area is the turning square and not the view's own rectangle.
        // The displayed area, the waypoint search radius and the weather radius are all measured
        // from it.
        contextRect_ = overlayLayer_->bounds();
    }
    layoutUnderWay = false;
    scheduleDisplayUpdate();
}

// Out of a window the pending refresh is cancelled; arriving in one changes nothing here.
void GPSView::didMoveToWindow()
{
    if (window() || !delayedUpdate_)
        return;
    delayedUpdate_->invalidate();
    delayedUpdate_ = nullptr;
}

// Each call cancels the one before, so a run of layouts, such as during a resize, gives a single
// refresh half a second after the last. The timer's block holds a plain pointer to this view,
// which is why the destructor must invalidate it.
void GPSView::scheduleDisplayUpdate()
{
    if (delayedUpdate_)
        delayedUpdate_->invalidate();
    delayedUpdate_ = NSTimer::scheduledTimerWithTimeInterval(0.5, false, [this](NSTimer*) { updateDisplay(nullptr); });
}

// Puts the drawn layers back in the middle and redraws them at their true size after they have
// been moved or stretched.
void GPSView::positionLayers()
{
    const CGRect b = bounds();
    const double d = std::sqrt(b.size.width * b.size.width + b.size.height * b.size.height);
    CATransaction::begin();
    CATransaction::setDisableActions(true);
    for (const Ref<PLDLayer>& drawn : {overlayLayer_, navplanLayer_}) {
        CGAffineTransform t = drawn->affineTransform();
        // The angle is read back from the matrix and a pure rotation built from it, which drops
        // any zoom factor setDrawnScale left. A turn of 30 degrees stretched by 2 has a = 1.73 and
        // b = 1.0; atan2 still gives 30 degrees, as the factor cancels out.
        const double angle = std::atan2(t.b, t.a);
        drawn->setAffineTransform(CGAffineTransformMakeRotation(angle));
        drawn->setPosition(CGPointMake(d / 2, d / 2));
        drawn->setNeedsDisplay();
    }
    CATransaction::commit();
    contextRect_ = overlayLayer_->bounds();
    mySetNeedsDisplay();
}

void GPSView::myDrawLayer(CALayer* layer, CGContextRef context) { overlay_->myDrawLayer(layer, context); }

// Shows or hides the data bar, with displayNavInfo_ as the record of which. The flag changes only
// when the bar is really added or removed; the early returns leave it alone.
void GPSView::toggle(NSObject*)
{
    UIView* parent = dataBarHome_ ? dataBarHome_ : superview();
    if (!dataBar_ || !parent)
        return;
    // A bar standing in some other parent is left there and not pulled away.
    if (dataBar_->superview() && dataBar_->superview() != parent)
        return;
    UIView* panel = dataBar_->eetView();
    if (displayNavInfo_) {
        dataBar_->removeFromSuperview();
        panel->removeFromSuperview();
        displayNavInfo_ = false;
        keepEditToolbarOnTop();
        return;
    }
    const CGRect b = parent->bounds();
    const CGRect bar = dataBar_->frame();
    // The bar stands on the terrain profile when the profile is under the map.
    UIView* profile = ElevationCompositionView::sharedView();
    // With the profile's top at 800 and a bar 55 high, the bar goes to 745. In a parent 1024 high
    // without the profile it goes to 969.
    const double bottom = profile->superview() == parent ? profile->frame().origin.y : b.size.height;
    const double y = bottom - bar.size.height;
    // The tablet bar is stretched to the parent's width. The phone bar keeps its own x and width,
    // and only its height on the screen changes.
    if (UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad)
        dataBar_->setFrame(CGRectMake(0, y, b.size.width, bar.size.height));
    else
        dataBar_->setFrame(CGRectMake(bar.origin.x, y, bar.size.width, bar.size.height));
    parent->addSubview(Ref<UIView>(dataBar_));
    // The panel goes in only with a target, and the bar is then laid out again to make room for
    // it.
    if (selectedWaypoint()) {
        dataBar_->addSubview(Ref<UIView>(panel));
        dataBar_->setNeedsLayout();
    } else {
        panel->removeFromSuperview();
    }
    displayNavInfo_ = true;
    keepEditToolbarOnTop();
}

EditActionsToolbarController* GPSView::editToolbar()
{
    if (!editToolbar_)
        editToolbar_ = makeRef<EditActionsToolbarController>(*this);
    return editToolbar_.get();
}

// Loads the toolbar if need be and puts it in the parent's top left corner. Adding a view that is
// already there moves it to the front, which is what keepEditToolbarOnTop relies on.
void GPSView::placeEditToolbar()
{
    UIView* parent = superview();
    if (!parent)
        return;
    UIView* bar = editToolbar()->view();
    const CGRect frame = bar->frame();
    bar->setFrame(CGRectMake(0, 0, frame.size.width, frame.size.height));
    parent->addSubview(Ref<UIView>(bar));
}

// Does nothing unless the toolbar is on the screen already, so showing the data bar never brings
// up a toolbar the user has not opened.
void GPSView::keepEditToolbarOnTop()
{
    if (editToolbar_ && editToolbar_->isViewLoaded() && editToolbar_->view()->superview())
        placeEditToolbar();
}

Ref<NSMutableDictionary> GPSView::settings() const
{
    Ref<NSMutableDictionary> d = AbstractInstrumentView::settings();
    // Although the method is const, it writes the clamped scale back to the shared state, so the
    // saved value and the map on the screen agree.
    state_->setScale(clampedScale(state_->scale()));
    d->setObject(NSNumber::numberWithDouble(static_cast<float>(state_->scale())), nsString("currentScale"));
    d->setObject(NSNumber::numberWithBool(state_->trackUp()), nsString("rotable"));
    d->setObject(NSNumber::numberWithDouble(referenceLat_), nsString("referenceLat"));
    d->setObject(NSNumber::numberWithDouble(referenceLon_), nsString("referenceLon"));
    d->setObject(NSNumber::numberWithDouble(originLat_), nsString("originLat"));
    d->setObject(NSNumber::numberWithDouble(originLon_), nsString("originLon"));
    d->setObject(NSNumber::numberWithDouble(state_->latestValidLatitude()), nsString("latestValidLat"));
    d->setObject(NSNumber::numberWithDouble(state_->latestValidLongitude()), nsString("latestValidLon"));
    // The base class stores the target under "waypoint", while setSettings reads
    // "selectedWaypoint". The plan's path is then removed, so restoring these settings takes the
    // waypoint branch and not the plan branch.
    if (Ref<NSObject> waypoint = d->objectForKey(nsString("waypoint").get()))
        d->setObject(waypoint, nsString("selectedWaypoint"));
    d->removeObjectForKey(nsString("flightPlan").get());
    d->removeObjectForKey(nsString("nextWaypoint").get());
    Diagnostics::report(Diagnostics::Level::info, "app.map", "Storing " + std::to_string(d->count()) + " settings");
    return d;
}

// Restores what settings() saved, then the options kept in the user defaults. With null settings
// each coordinate becomes 0 and the scale its default. The order counts: target, then its
// reference and origin, then publishing.
void GPSView::setSettings(NSDictionary* settings)
{
    Diagnostics::report(Diagnostics::Level::info, "app.map",
                        "Restoring " + std::to_string(settings ? settings->count() : 0) + " settings");
    auto* weather = dynamic_cast<NSNumber*>(defaultsValue("weatherOnMap"));
    showWeatherOnMap_ = weather && weather->boolValue();

    auto* planPath = dynamic_cast<NSString*>(entry(settings, "flightPlan"));
    // With a plan only its path is remembered here; no target is set from it.
    if (planPath) {
        flightPlanPath_ = planPath->text();
    } else {
        auto* waypoint = dynamic_cast<NSDictionary*>(entry(settings, "selectedWaypoint"));
        setWaypoint(Ref<NSDictionary>(waypoint));
    }
    // After the target: the saved origin replaces the one it took from the
    // last valid position.
    referenceLat_ = numberFor(settings, "referenceLat", 0);
    referenceLon_ = numberFor(settings, "referenceLon", 0);
    originLat_ = numberFor(settings, "originLat", 0);
    originLon_ = numberFor(settings, "originLon", 0);
    // The published target carries the coordinates just read, so this has to follow them.
    publishTarget();
    // The state takes longitude first, while the snapshot handling and storeLatitude take latitude
    // first.
    state_->setLatestValidPosition(numberFor(settings, "latestValidLon", 0), numberFor(settings, "latestValidLat", 0));
    state_->setScale(clampedScale(numberFor(settings, "currentScale", kDefaultScale)));
    state_->setTrackUp(numberFor(settings, "rotable", 0) != 0);

    if (auto* mask = dynamic_cast<NSNumber*>(defaultsValue("filteredMask"))) {
        state_->setFilteredMask(static_cast<uint32_t>(mask->longLongValue()));
    } else {
        state_->setFilteredMask(kDefaultFilteredMask);
        // The default filter is written back on the first run, so that others reading the same key
        // find the value the map is using.
        NSUserDefaults::standardUserDefaults()->setObject(NSNumber::numberWithLongLong(kDefaultFilteredMask),
                                                          nsString("filteredMask"));
        NSUserDefaults::standardUserDefaults()->synchronize();
    }
    auto* terrainOff = dynamic_cast<NSNumber*>(defaultsValue(MapState::kTerrainDisabledKey));
    state_->setTerrainDisabled(terrainOff && terrainOff->boolValue());
    auto* widgets = dynamic_cast<NSNumber*>(defaultsValue("widgetsMask"));
    // Goes through the view's own setter and not straight to the state, because the setter also
    // fetches the aircraft symbol and redraws it.
    setWidgetMask(widgets ? static_cast<int>(widgets->longLongValue()) : 0);
    commands_->showMapMode();
}

void GPSView::updateUnits()
{
    auto* mode = dynamic_cast<NSNumber*>(defaultsValue("mapMode"));
    // An unset mode counts as 0. Manual rotation below is the other way round: it is off until a
    // stored value turns it on.
    useMC_ = !mode || mode->longLongValue() == 0;
    auto* rotations = dynamic_cast<NSNumber*>(defaultsValue("allowManualRotations"));
    allowManualRotate_ = rotations && rotations->boolValue();
    if (dataBar_)
        setLabel(dataBar_->trackModeLabel(), "TRK");
    AbstractInstrumentView::updateUnits();
}

void GPSView::setWaypoint(Ref<NSDictionary> waypoint) { commands_->setWaypoint(std::move(waypoint)); }

// Hands over the waypoint with its reference and origin as one value, so readers of the state do
// not see a new waypoint with old coordinates. Call it after changing any of these five fields.
void GPSView::publishTarget()
{
    state_->setTarget({selectedWaypoint_, referenceLat_, referenceLon_, originLat_, originLon_});
}

// The chart manager is asked first if there is one; otherwise the chart is cleared from the map
// manager directly. The toggle then loses its alternatives, so it cannot offer charts that belong
// to the hidden one.
void GPSView::hideApproachChart()
{
    if (ApproachChartsManager* charts = ApproachChartsManager::sharedManager())
        charts->hideDisplayedChart(&chartToggle_);
    else if (mapManager_)
        mapManager_->clearApproachChart();
    chartToggle_.setAltApproachCharts({}, "");
    mySetNeedsDisplay();
}

// Takes degrees and a radius in nautical miles and returns a rectangle in degrees whose origin is
// the south-west corner.
CGRect GPSView::getRectForPoint(float longitude, float latitude, float radius)
{
    // The square inscribed in the circle of that radius.
    const float h = radius / 60.0f / 1.4142135f;
    // A degree of longitude shrinks with the cosine of the latitude, so the width in degrees
    // grows. A radius of 5 at latitude 60 gives h = 0.059 and w = 0.118.
    const float w = h / std::cos(latitude * static_cast<float>(kRadiansPerDegree));
    return CGRectMake(longitude - w, latitude - h, 2 * w, 2 * h);
}

// The scale is in points per nautical mile, and 60 miles make a degree of latitude. With an area
// 520 high, a scale of 26 and the centre at latitude 45, the height is 20 miles or 0.333 degrees
// and the lower edge lies at 44.833.
void GPSView::recomputeDisplayedArea()
{
    const double W = contextRect_.size.width, H = contextRect_.size.height, s = state_->scale();
    const double centreLongitude = state_->centreLongitude(), centreLatitude = state_->centreLatitude();
    verticalDisplayedDistance_ = H / s / 60;
    lowerLeftCoordinate_.latitude = static_cast<float>(centreLatitude - verticalDisplayedDistance_ / 2);
    topLeftCoordinate_.latitude = static_cast<float>(lowerLeftCoordinate_.latitude + verticalDisplayedDistance_);
    // Uses the lower latitude set just above, and the upper width likewise uses the top one. In
    // the same example with a width of 520 the lower edge spans 0.470 degrees and the upper 0.473:
    // the edge nearer the pole covers more longitude.
    lowerDisplayedDistance_ = (W / s) / (std::cos(lowerLeftCoordinate_.latitude * kRadiansPerDegree) * 60);
    lowerLeftCoordinate_.longitude = static_cast<float>(centreLongitude - lowerDisplayedDistance_ / 2);
    upperDisplayedDistance_ = (W / s) / (std::cos(topLeftCoordinate_.latitude * kRadiansPerDegree) * 60);
    topLeftCoordinate_.longitude = static_cast<float>(centreLongitude - upperDisplayedDistance_ / 2);
}

// The order of the steps matters: the target check may change the scale, the valid position moves
// the centre, and only then can the area, the caches and the redraw use both. Without sensors
// nothing is done.
void GPSView::updateDisplay(NSNotification* notification)
{
    if (!sensors_)
        return;
    // One copy of the state for the whole refresh.
    const SensorsSnapshot now = sensors_->snapshot();
    const bool isAirspeed = now.isAirspeedValid, hasPressure = now.isPressureValid;
    const double speed = now.bestSpeed, pressureAltitude = now.pressureAltitude;
    const double latitude = now.latitude, longitude = now.longitude, timestamp = now.timestamp;
    const double horizontal = now.horizontalAccuracy, vertical = now.verticalAccuracy;
    // A position has to be both valid and fit for navigation before it moves the map, joins the
    // flown path or fills the bar. The elevation is looked up only then; otherwise -99999 marks it
    // as unknown.
    const bool validFix = now.isLocationValid && now.isValidForNav;
    const double elevation =
        validFix ? ElevationManager::sharedManager()->getElevationAtLon(longitude, latitude) : -99999;

    // While the route is being edited the approach zoom must not change the scale under the user's
    // finger.
    if (!editMode_)
        checkForNextLeg();
    AbstractInstrumentView::updateDisplay(notification);
    if (validFix) {
        state_->setLatestValidPosition(longitude, latitude);
        storeLatitude(latitude, longitude, timestamp);
    }
    // Once panned, the map stays where the user put it. Otherwise it follows the last valid
    // position, so a lost fix leaves the map standing and does not throw it to 0, 0.
    if (!state_->panned())
        state_->setCentre(state_->latestValidLongitude(), state_->latestValidLatitude());
    recomputeDisplayedArea();
    const double centreLongitude = state_->centreLongitude(), centreLatitude = state_->centreLatitude();
    // The waypoints follow the map centre: their cache feeds this view's
    // names and the geo-grid's symbols. The weather stations follow only a
    // valid fix, and only while they are shown.
    const double across =
        std::max(contextRect_.size.width / state_->scale(), contextRect_.size.height / state_->scale());
    // Only the view registered as the waypoints' source may move the cache. A centre of 0, 0
    // without a fix means no position has been known yet, so nothing is loaded for it. The radius
    // is half the longer side: 520 points at a scale of 26 give 10 miles.
    if (MovingMapWaypoints::shared() == this && (validFix || centreLongitude != 0 || centreLatitude != 0))
        PlatformWaypointsCache::sharedCache()->updateWithCenterAtLat(centreLatitude, centreLongitude, across / 2);
    if (validFix && showWeatherOnMap_)
        WeatherSourceObjc::sharedSource()->updateWithCenterAtLat(centreLatitude, centreLongitude, across / 2);
    mySetNeedsDisplay();

    if (dataBar_) {
        // Set anew at each refresh, so the label returns to ground speed when the airspeed becomes
        // invalid.
        setLabel(dataBar_->speedLabel(), "GS");
        if (validFix) {
            setLabel(dataBar_->speed(), sensors_->formattedSpeed(speed));
            setLabel(dataBar_->course(), SensorsGeodesy::formattedCourse(trackAngle_));
            setLabel(dataBar_->accuracy(), sensors_->formattedDistance(horizontal));
            dataBar_->accuracy()->setTextColor(UIColor::colorWithRed(0, 1, 0, 1));
            // Without a target the leg's fields are reset here; with one they are left as they
            // are.
            if (directToString_.empty()) {
                for (UILabel* label : {dataBar_->etaLabel(), dataBar_->eetLabel(), dataBar_->bearingLabel(),
                                       dataBar_->distanceLabel(), dataBar_->toWpField()})
                    setLabel(label, "-");
                dataBar_->legTypeImage()->setImage(nullptr);
            }
            const bool speedAndCourse = now.isValidForSpeedAndCourse;
            // Dark green when speed and course are valid, brownish when the position is good but
            // they are not, and dark red below when there is no fix.
            dataBar_->setBackgroundColor(speedAndCourse ? UIColor::colorWithRed(0, 0.05, 0, 0.75)
                                                        : UIColor::colorWithRed(0.18, 0.1, 0, 0.75));
            const double altitude = now.bestAltitude;
            // A negative vertical accuracy marks an invalid altitude. Both limits are in metres
            // and both must hold: 20 vertical with 60 horizontal still shows "?". The height above
            // ground needs terrain data too, and shows "!" without it.
            const bool altitudeKnown = vertical >= 0 && vertical < 100 && horizontal < 50;
            setLabel(dataBar_->altField(), altitudeKnown ? sensors_->formattedAltitude(altitude) : "?");
            if (!altitudeKnown)
                setLabel(dataBar_->altGNDField(), "?");
            else if (elevation < -9999)
                setLabel(dataBar_->altGNDField(), "!");
            else
                setLabel(dataBar_->altGNDField(), sensors_->formattedAltitude(altitude - elevation));
        } else {
            for (UILabel* label : {dataBar_->altField(), dataBar_->altGNDField(), dataBar_->speed(), dataBar_->course()})
                setLabel(label, "?");
            dataBar_->accuracy()->setText(localizedNSString(nsString("kWeakSignal").get()));
            dataBar_->accuracy()->setTextColor(UIColor::whiteColor());
            dataBar_->setBackgroundColor(UIColor::colorWithRed(0.35, 0, 0, 0.75));
        }
        // Runs after the fix branch so that a valid airspeed replaces its value, and also the "?"
        // left there when there is no fix.
        if (isAirspeed) {
            setLabel(dataBar_->speedLabel(), "IAS");
            setLabel(dataBar_->speed(), sensors_->formattedSpeed(speed));
        }
        // Pressure altitude takes the place of the satellite altitude in the same way. Without a
        // fix the elevation is -99999, so the altitude shows but the height above ground reads
        // "!".
        if (hasPressure) {
            setLabel(dataBar_->altField(), sensors_->formattedAltitude(pressureAltitude));
            setLabel(dataBar_->altGNDField(), elevation < -9999
                                                  ? std::string("!")
                                                  : sensors_->formattedAltitude(pressureAltitude - elevation));
        }
        dataBar_->accuracySymbol()->setImage(sensors_->accuracySymbol());
        // An empty title hides the band, so a switch from a replay back to the real position
        // clears it at the next refresh.
        const bool simulated = now.source.isSimulator || now.source.isReplay;
        dataBar_->setSimulatedSource(simulated ? now.source.title : std::string());
    }
    // The approach chart of the aerodrome ahead comes up by itself.
    if (ApproachChartsManager* charts = ApproachChartsManager::sharedManager(); charts && !zooming_)
        charts->checkForVTCInVicinity(getRectForPoint(static_cast<float>(state_->latestValidLongitude()),
                                                      static_cast<float>(state_->latestValidLatitude()), 5),
                                      &chartToggle_);
    // Stays 0 when neither pressure nor a fix gives an altitude, so the stored key is overwritten
    // at each refresh and does not keep an old height.
    double altitude = 0;
    if (hasPressure)
        altitude = pressureAltitude;
    else if (validFix)
        altitude = now.bestAltitude;
    // The obstacle cache filters obstacles by the aircraft's altitude in feet.
    static BaseString altitudeKey("aircraftAltKey"_lit);
    // Metres become feet here: 1000 m is stored as about 3281.
    BaseUserDefaults::standardUserDefaults(1)->setDoubleForKey(altitude * 3.2808399, &altitudeKey);
}

// Works only with a target, and uses sensors_ without a test because updateDisplay has made sure
// of it. It changes the scale and the runway picture, not the target.
void GPSView::checkForNextLeg()
{
    if (directToString_.empty())
        return;
    // Metres to nautical miles, the unit of the approach steps.
    const double distance = sensors_->distanceToLat(referenceLat_, referenceLon_) / 1852;
    if (!zooming_ && !state_->panned()) {
        for (const ApproachStep& step : kApproachSteps) {
            if (distance < step.distance && autozoomNotified_ > step.distance) {
                autozoomNotified_ = step.distance;
                // The approach only zooms in. With the scale at 50, the 5 mile step leaves it at
                // 50 and the 2 mile step raises it to 70. If the first distance seen is 1 mile,
                // the nearest step is taken at once and the wider ones no longer apply.
                state_->setScale(std::max(state_->scale(), step.scale));
                break;
            }
        }
    }
    // The runway picture is made once per target and dropped with the option.
    if (!(state_->widgetMask() & MapState::runwayIdentifiers))
        cachedExtendedRunwayImage_ = nullptr;
    else if (!cachedExtendedRunwayImage_)
        cachedExtendedRunwayImage_ = TopoRasterFactory::runwayLabelForWaypoint(selectedWaypoint());
}

// Thins the flown path to one point per interval, by the position's own time and not the clock, so
// a replay is spaced like a real flight. A refresh that comes too early is dropped whole and does
// not move the timestamp.
void GPSView::storeLatitude(double latitude, double longitude, double timestamp)
{
    if (timestamp < flightPathTimestamp_ + kFlightPathInterval)
        return;
    addFlightPathPoint({latitude, longitude});
    flightPathTimestamp_ = timestamp;
}

// Turns the three inner layers together, so the symbols and the route stay over their places on
// the tiles. Animation is off because a running turn would show the layers at an angle that no
// longer matches the state.
void GPSView::setInnerRotation(double degrees)
{
    CATransaction::begin();
    CATransaction::setDisableActions(true);
    for (const Ref<PLDLayer>& inner : {navplanLayer_, overlayLayer_, terrainLayer_})
        if (!AbstractLayer::setLayerRotation(inner.get(), degrees * kRadiansPerDegree))
            Diagnostics::report(Diagnostics::Level::warning, "app.map", "A map layer could not be turned");
    CATransaction::commit();
}

// The factor is measured from the last drawing and not added to the one before: 1.5 followed by
// 1.2 leaves 1.2. The terrain layer is left out, as the map manager is given the scale by
// updateTerrain.
void GPSView::setDrawnScale(double factor)
{
    for (const Ref<PLDLayer>& drawn : {overlayLayer_, navplanLayer_}) {
        const CGAffineTransform t = drawn->affineTransform();
        const double angle = std::atan2(t.b, t.a);
        drawn->setAffineTransform(
            CGAffineTransformScale(CGAffineTransformMakeRotation(angle), factor, factor));
    }
}

void GPSView::updateCourse(NSNotification* notification)
{
    AbstractInstrumentView::updateCourse(notification);
    // A panned map keeps its angle, so it does not swing while the user is looking at another
    // place.
    if (state_->panned())
        return;
    state_->setAngle(state_->trackUp() ? visualTrackAngle_ : 0);
    // The map turns against the course: flying east, at 90, it is turned by 270, which brings east
    // to the top. North-up has angle 0 and a full turn, which looks the same as none.
    setInnerRotation(360 - state_->angle());
}

// The single way to a redraw of the whole map. Call it after the state has been changed, because
// the tiles are drawn at once from the state while the other layers are only marked and drawn
// later.
void GPSView::mySetNeedsDisplay()
{
    if (disableEvents_)
        return;
    updateTerrain();
    if (state_->trackUp()) {
        // While panned updateCourse does nothing, so the angle is applied here. In the plain
        // following case below it is left to updateCourse.
        if (state_->panned() || zooming_) {
            setInnerRotation(360 - state_->angle());
            CATransaction::begin();
            CATransaction::setDisableActions(true);
            if (zooming_) {
                // During a zoom the pictures already drawn are stretched and not drawn again for
                // each step of the gesture. Only the scale layer is redrawn, so it shows the
                // current scale.
                setDrawnScale(currentScaleFactor_);
            } else {
                overlayLayer_->setNeedsDisplay();
                navplanLayer_->setNeedsDisplay();
            }
        } else {
            CATransaction::begin();
            overlayLayer_->setNeedsDisplay();
            navplanLayer_->setNeedsDisplay();
        }
        scaleAndInfoLayer_->setNeedsDisplay();
        CATransaction::commit();
    } else {
        CATransaction::begin();
        CATransaction::setDisableActions(true);
        if (zooming_) {
            setDrawnScale(currentScaleFactor_);
        } else {
            // Undoes any turn left from track-up mode, which matters when the user has just
            // switched to north-up.
            setInnerRotation(0);
            navplanLayer_->setNeedsDisplay();
            overlayLayer_->setNeedsDisplay();
        }
        CATransaction::commit();
        scaleAndInfoLayer_->setNeedsDisplay();
    }
}

// The shared view fetches the map manager at its first redraw and not when it is built. A view
// that was given no manager and is not the shared one draws no tiles.
void GPSView::updateTerrain()
{
    if (!mapManager_ && usesSharedMapManager_) {
        // The loader is put in place before the manager is first asked for, so that the manager
        // can find it from the start.
        MapTileLoader::install();
        mapManager_ = MapManager::sharedManager();
        // The symbols over the tiles: the grid's cells join this view's
        // overlay layer. Like the manager and this view, it lives for the run.
        mapManager_->setOverlayGrid(new GeoGridOverlay(overlayLayer_, UIScreen::mainScreen()->scale()));
    }
    if (!mapManager_)
        return;
    CATransaction::begin();
    // Longitude comes before latitude here too. Without sensors the altitude passed is 0.
    mapManager_->drawMapInCurrentContext(this, state_->centreLongitude(), state_->centreLatitude(), state_->scale(),
                                         sensors_ ? sensors_->altitude() : 0,
                                         static_cast<float>(state_->angle()));
    CATransaction::commit();
}

// The region is brought up to date by the touch controller first, as it depends on the current
// turn and size.
Ref<CGPath> GPSView::pathForVisibleRegionInOverlay()
{
    touch_->updatePathForVisibleRegionInOverlay();
    CGMutablePathRef made = CGPathCreateMutable();
    Ref<CGPath> path(made);
    // The reference took its own count from the path, so the count from the creation is given back
    // here. The raw pointer stays usable below because the reference still holds the path.
    CGPathRelease(made);
    const std::vector<CGPoint>& region = touch_->visibleRegion();
    // The last point is left out and the closing line takes its place: five points give one move,
    // three lines and the close. Written as i + 1 < size, the test also holds for an empty region,
    // where size - 1 would wrap round.
    for (std::size_t i = 0; i + 1 < region.size(); ++i)
        (i ? CGPathAddLineToPoint : CGPathMoveToPoint)(made, nullptr, region[i].x, region[i].y);
    CGPathCloseSubpath(made);
    return path;
}

// The former toolbar leaves the view before the new one comes in, so two are never stacked. A null
// toolbar just removes it; the player button is not touched here.
void GPSView::setReplayToolbar(Ref<UIView> toolbar)
{
    if (replayToolbar_)
        replayToolbar_->removeFromSuperview();
    replayToolbar_ = std::move(toolbar);
    if (replayToolbar_)
        addSubview(replayToolbar_);
}

void GPSView::hideReplayToolbar()
{
    if (replayToolbar_) {
        replayToolbar_->removeFromSuperview();
        replayToolbar_.reset();
    }
    playerButton_->setHidden(true);
}

void GPSView::replayDidStart()
{
    playerButton_->setHidden(false);
    // A replay may carry times earlier than the last stored point, and storeLatitude would refuse
    // them until they had caught up. Zero lets its first position in.
    flightPathTimestamp_ = 0;
}

// The button is shown only while there is a toolbar for it to serve. A restart jumps back in time,
// so the path's timestamp is cleared as it is when a replay starts.
void GPSView::updatePlayerButton(bool restart)
{
    playerButton_->setHidden(!replayToolbar_);
    if (restart)
        flightPathTimestamp_ = 0;
}

void GPSView::addFlightPathPoint(PathPoint point)
{
    // The points run from the oldest to the newest. Adding first and then dropping the front keeps
    // at most kFlightPathLength of them.
    flightPath_.push_back(point);
    if (flightPath_.size() > kFlightPathLength)
        flightPath_.erase(flightPath_.begin());
}

void GPSView::clearFlightPath() { flightPath_.clear(); }

Ref<UIImage> GPSView::planeImage() const { return planeSymbolSet_ ? planeSymbolSet_->getTopViewImage() : nullptr; }

// Makes a new dictionary at each call, in the same form as a stored waypoint but marked as
// temporary. It is not added to any route or database here.
Ref<NSDictionary> GPSView::makeTempWaypointAtLon(double longitude, double latitude) const
{
    Ref<NSMutableDictionary> waypoint = NSMutableDictionary::dictionaryWithCapacity(10);
    waypoint->setObject(NSNumber::numberWithLongLong(3), nsString("waypoint_type"));
    waypoint->setObject(NSNumber::numberWithDouble(longitude), nsString("waypoint_longitude"));
    waypoint->setObject(NSNumber::numberWithDouble(latitude), nsString("waypoint_latitude"));
    // Feet; no terrain data gives 0.
    const float feet = static_cast<float>(ElevationManager::sharedManager()->getElevationAtLon(longitude, latitude) *
                                          3.28084);
    // Anything below -1000 feet counts as no data and is stored as 0, so the missing value, which
    // is far below that, does not appear as a height. 500 m are stored as about 1640 feet.
    waypoint->setObject(NSNumber::numberWithDouble(feet < -1000 ? 0 : feet), nsString("waypoint_elevation"));
    waypoint->setObject(NSNumber::numberWithBool(true), nsString("temporary"));
    waypoint->setObject(localizedNSString(nsString("kUserWP").get()), nsString("waypoint_id"));
    return waypoint;
}

void GPSView::setWidgetMask(int mask)
{
    state_->setWidgetMask(mask);
    updatePlaneWidget();
}

void GPSView::setFilteredMask(uint32_t mask)
{
    state_->setFilteredMask(mask);
    overlayLayer_->setNeedsDisplay();
}

// Stops the drawing before the tiles go: with the flag set, mySetNeedsDisplay and
// displayOptionsChanged no longer ask for layers to be drawn, so the tiles are not loaded again at
// once.
void GPSView::cleanCachedData()
{
    disableEvents_ = true;
    if (mapManager_)
        mapManager_->_flushCachedTiles();
}

void GPSView::showNightLook()
{
    // At night the tiles show at half their brightness over black; the
    // symbols, the route and the aircraft keep theirs.
    const bool night = state_->nightMode();
    // The half-clear tiles let the rotation layer's background through, so the two must be changed
    // together: at half opacity over the light placeholder colour the map would turn pale and not
    // dark.
    terrainLayer_->setOpacity(night ? 0.5f : 1.0f);
    rotationLayer_->setBackgroundColor(night ? UIColor::blackColor() : MapTile::placeHolderColor());
}

// The controller is made when first asked for and kept. Its services hold a plain pointer to this
// view, so the controller must not use them after the view has gone.
MapPanelsController& GPSView::panels()
{
    if (!panels_) {
        MapPanelsController::Services services;
        services.airspaces = [] { return OpenAirManager::sharedManager(); };
        services.searchZones = [this] { findNearbyZones(); };
        // The manager is tested when the service is called and not when it is set up, since
        // updateTerrain may fetch it after the panels have been made.
        services.flushTiles = [this] {
            if (mapManager_)
                mapManager_->flushCachedTiles();
        };
        services.redraw = [this] { mySetNeedsDisplay(); };
        services.sources = [this] {
            return mapManager_ ? mapManager_->mapSources().sources() : std::vector<Ref<app::MapSourceAbstract>>{};
        };
        services.credits = [this] {
            return mapManager_ ? mapManager_->mapSources().activeCredits()
                               : std::vector<std::pair<std::string, std::string>>{};
        };
        panels_ = makeRef<MapPanelsController>(*state_, std::move(services));
    }
    return *panels_;
}

// The panels are shown in the parent and not in the map itself, so a view without a parent shows
// none. The other two panels follow the same rule.
void GPSView::zonesPanel(NSObject*)
{
    if (UIView* parent = superview())
        panels().zonesPanel(parent);
}

void GPSView::waypointsPanel(NSObject*)
{
    if (UIView* parent = superview())
        panels().waypointsPanel(parent);
}

void GPSView::mapsPanel(NSObject*)
{
    if (UIView* parent = superview())
        panels().mapsPanel(parent);
}

void GPSView::setOverlaySettings(NSObject*) { panels().setOverlaySettings(); }
void GPSView::airspaceFilter(UIControl* sender) { panels().airspaceFilter(sender); }
void GPSView::waypointsFilter(UIControl* sender) { panels().waypointsFilter(sender); }
void GPSView::toggleTerrain(NSObject*) { panels().toggleTerrain(); }
void GPSView::toggleNightMode(NSObject*) { panels().toggleNightMode(); }

void GPSView::displayOptionsChanged()
{
    // The night look is applied even while drawing is disabled, as it only sets layer properties
    // and draws nothing.
    showNightLook();
    if (disableEvents_)
        return;
    overlayLayer_->setNeedsDisplay();
    navplanLayer_->setNeedsDisplay();
}

void GPSView::updatePlaneWidget()
{
    // The shared set is asked for again each time, because the one held may belong to the aircraft
    // used before.
    planeSymbolSet_ = BitmapSet::sharedSet();
    // The symbol is drawn with the route.
    navplanLayer_->setNeedsDisplay();
}

void GPSView::findNearbyWaypoints()
{
    PlatformWaypointsCache* cache = PlatformWaypointsCache::sharedCache();
    const double s = state_->scale();
    const float radius = static_cast<float>(std::max(contextRect_.size.width / s, contextRect_.size.height / s) / 2);
    // Emptied first so that the update must load afresh; otherwise the cache could find the area
    // already covered and keep what it has. The radius is the same half of the longer side as in
    // updateDisplay.
    cache->flushCache();
    cache->updateWithCenterAtLat(state_->centreLatitude(), state_->centreLongitude(), radius);
}

void GPSView::reloadWaypoints(Ref<NSArray>)
{
    if (mapManager_)
        mapManager_->reloadWaypoints();
}

void GPSView::notifyOnUpdates()
{
    // No redraw in the middle of a zoom, when the layer's old picture is being stretched. The
    // notification below depends only on panning, so it still goes out during a zoom.
    if (!zooming_ && overlayLayer_)
        overlayLayer_->setNeedsDisplay();
    if (!state_->panned())
        NSNotificationCenter::defaultCenter()->postNotificationName(
            NSString::stringWithUTF8String("cachedWaypointsDBDidChange"), Ref<NSObject>(this), Ref<NSDictionary>());
}

void GPSView::mapCentre(double& longitude, double& latitude)
{
    longitude = state_->centreLongitude();
    latitude = state_->centreLatitude();
}

void GPSView::updateZonesCacheForLon(double longitude, double latitude)
{
    OpenAirManager::sharedManager()->updateZonesCacheForLon(longitude, latitude);
}

void GPSView::performOnMainThread(std::function<void()> task, bool wait)
{
    NSRunLoop::performOnMainThread(std::move(task), wait);
}

// ---- picking on the map

MapHitTester::Scene GPSView::hitScene()
{
    MapHitTester::Scene scene;
    scene.pointForPosition = [this](double longitude, double latitude) {
        return commands_->pointForLon(longitude, latitude);
    };
    scene.positionForPoint = [this](CGPoint point, double& longitude, double& latitude) {
        commands_->lonLatForPoint(longitude, latitude, point);
    };
    scene.scale = state_->scale();
    scene.cachedWaypoints = cachedNearbyWaypoints_;
    scene.routePoints = Ref<NSArray>(commands_->flightPlan());
    scene.dbLock = &zoneSearch_.dbLock();
    scene.editMode = editMode_;
    scene.filteredMask = state_->filteredMask();
    scene.minWeight = overlay_->minWeight();
    auto* hidden = dynamic_cast<NSNumber*>(defaultsValue("enableHiddenPointsSelection"));
    scene.hiddenPointsSelectable = hidden && hidden->boolValue();
    // Stations are offered only while the weather is shown, so a tap cannot pick something the
    // user does not see. The notices below follow the same rule.
    if (showWeatherOnMap_)
        scene.stations = WeatherSourceObjc::sharedSource()->getNearbyStations();
    static BaseString notamsKey("notamsOnMap"_lit);
    if (BaseUserDefaults::standardUserDefaults(1)->boolForKey(&notamsKey))
        scene.notamsAround = [](double latitude, double longitude, double radiusMetres) {
            // The base library's temporary objects are released when the pool ends. The array
            // returned is converted and held by its own reference before that, so it outlives the
            // pool.
            BaseAutoreleasePool pool;
            return Ref<NSArray>(nsArrayFromBaseArray(
                NotamsDatabase::sharedInstance()->getNotamsAround(longitude, latitude, radiusMetres, true)));
        };
    // The block keeps its own hold on the manager and does not go through the view. Without a
    // manager it is left unset, so the tester has to check for it.
    if (mapManager_)
        scene.airspacesAt = [manager = mapManager_](double latitude, double longitude) {
            Ref<NSMutableArray> zones = NSMutableArray::arrayWithCapacity(2);
            for (const MapOverlayGrid::Airspace& airspace : manager->airspacesAtLatitude(latitude, longitude)) {
                Ref<NSMutableDictionary> zone = NSMutableDictionary::dictionaryWithCapacity(4);
                zone->setObject(nsString(airspace.zoneName), nsString("zone_name"));
                // The class code, as the card names it.
                char* end = nullptr;
                // The whole text must be a number to be stored as one: "4" becomes the number 4,
                // while "D" and "4A" stay text because the conversion stops before the end. An
                // empty text also stops at its end, hence the separate test for it.
                const long code = std::strtol(airspace.zoneClass.c_str(), &end, 10);
                zone->setObject(end && *end == 0 && !airspace.zoneClass.empty()
                                    ? Ref<NSObject>(NSNumber::numberWithLongLong(code))
                                    : Ref<NSObject>(nsString(airspace.zoneClass)),
                                nsString("zone_class"));
                zone->setObject(nsString(airspace.zoneLower), nsString("zone_lower"));
                zone->setObject(nsString(airspace.zoneUpper), nsString("zone_upper"));
                zones->addObject(zone);
            }
            return Ref<NSArray>(zones);
        };
    return scene;
}

void GPSView::displaySpecificApproachChart(CalibratedChart* chart)
{
    if (!chart || !mapManager_)
        return;
    // Set before the chart goes in, so that the manager already knows the chart was chosen by hand
    // when updateDisplay next looks for charts near the aircraft.
    if (ApproachChartsManager* charts = ApproachChartsManager::sharedManager())
        charts->setManualMode(true);
    mapManager_->setCachedApproachChart(Ref<CalibratedChart>(chart));
    // Without the panned flag the next refresh would move the centre back to the aircraft and away
    // from the chart.
    state_->setPanned(true);
    // The centre of the chart is the mean of its edges: longitudes 10.0 and 10.4 give 10.2. The
    // scale is left as it is, so a large chart may reach beyond the screen.
    state_->setCentre((chart->startLongitude + chart->endLongitude) / 2, (chart->startLatitude + chart->endLatitude) / 2);
    mySetNeedsDisplay();
}
