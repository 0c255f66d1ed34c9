#include "app/map/GPSView.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

#include "app/aerodata/OpenAirManager.h"
#include "app/aerodata/PlatformWaypointsCache.h"
#include "app/aerodata/WaypointDatabases.h"
#include "app/aerodata/WaypointVocabulary.h"
#include "kit/ui/AbstractLayer.h"
#include "app/map/ApproachChartsManager.h"
#include "app/map/GeoGridOverlay.h"
#include "app/map/MapManager.h"
#include "app/map/MapTile.h"
#include "app/map/MapTileLoader.h"
#include "app/map/TopoRasterFactory.h"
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

NSObject* entry(NSDictionary* dictionary, const char* name)
{
    return dictionary ? dictionary->objectForKey(nsString(name).get()).get() : nullptr;
}

double numberFor(NSDictionary* dictionary, const char* name, double fallback)
{
    auto* number = dynamic_cast<NSNumber*>(entry(dictionary, name));
    return number ? number->doubleValue() : fallback;
}

NSObject* defaultsValue(const char* name)
{
    return NSUserDefaults::standardUserDefaults()->objectForKey(nsString(name).get()).get();
}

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
constexpr ApproachStep kApproachSteps[] = {{1.2, 115}, {2, 70}, {5, 35}, {10, 22}};

// A layout reached from inside a layout changes nothing.
bool layoutUnderWay = false;

}  // namespace

void GPSViewLayerDelegate::drawLayerInContext(CALayer* layer, CGContextRef context)
{
    if (theView)
        theView->myDrawLayer(layer, context);
}

namespace {
std::atomic<GPSView*> madeSharedView {nullptr};
}  // namespace

GPSView* GPSView::sharedView()
{
    // One view for the life of the application.
    static GPSView* const shared = [] {
        auto* view = new GPSView(CGRectMake(0, 0, 320, 411), SensorsManager::sharedManager(), nullptr,
                                 MapState::sharedState());
        view->usesSharedMapManager_ = true;
        view->retain();
        madeSharedView = view;
        MovingMapWaypoints::setShared(view);
        // One load covers a long flight's stretch; made after the view is
        // shared, so that the cache names its labels with the view's factory.
        PlatformWaypointsCache::sharedCache()->setCachedRadius(150);
        return view;
    }();
    return shared;
}

GPSView* GPSView::sharedViewIfMade()
{
    return madeSharedView.load();
}

GPSView::GPSView(CGRect frame, SensorsManager* sensors, MapManager* mapManager, MapState* state)
    : AbstractInstrumentView(frame, sensors), state_(state ? Ref<MapState>(state) : makeRef<MapState>()),
      mapManager_(mapManager), playerButton_(UIButton::buttonWithType(UIButtonTypeCustom)),
      labelRasters_(makeRef<TopoRasterFactory>()), overlay_(std::make_unique<GPSViewOverlay>(*this))
{
    planeSymbolSet_ = BitmapSet::sharedSet();
    flightPath_.reserve(100);
    setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleWidth |
                        UIViewAutoresizingFlexibleRightMargin | UIViewAutoresizingFlexibleTopMargin |
                        UIViewAutoresizingFlexibleHeight | UIViewAutoresizingFlexibleBottomMargin);
    initSettings();
    // Over the map's layers.
    playerButton_->setHidden(true);
    addSubview(playerButton_);
    NSNotificationCenter::defaultCenter()->addObserver(
        this,
        [this](NSNotification*) {
            hideReplayToolbar();
            clearFlightPath();
        },
        nsString(InputAdapterFlightReplay::kReplayDidCloseNotification).get(), nullptr);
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
    displayOptionsMask_ = 0;
    WaypointVocabulary::cacheSymbols();
    contextRect_ = CGRectMake(0, 0, 520, 520);
    state_->setScale(kDefaultScale);
    setOpaque(true);
    setClipsToBounds(true);
    setBackgroundColor(MapTile::placeHolderColor());
    if (!layerSetupDone_) {
        layer()->setActions(Ref<NSDictionary>(nullActions()));
        makeLayers();
        layerSetupDone_ = true;
        setNeedsLayout();
    }
}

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
        const double d = std::sqrt(b.size.width * b.size.width + b.size.height * b.size.height);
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
        contextRect_ = overlayLayer_->bounds();
    }
    layoutUnderWay = false;
    scheduleDisplayUpdate();
}

void GPSView::scheduleDisplayUpdate()
{
    if (delayedUpdate_)
        delayedUpdate_->invalidate();
    delayedUpdate_ = NSTimer::scheduledTimerWithTimeInterval(0.5, false, [this](NSTimer*) { updateDisplay(nullptr); });
}

void GPSView::positionLayers()
{
    const CGRect b = bounds();
    const double d = std::sqrt(b.size.width * b.size.width + b.size.height * b.size.height);
    CATransaction::begin();
    CATransaction::setDisableActions(true);
    for (const Ref<PLDLayer>& drawn : {overlayLayer_, navplanLayer_}) {
        CGAffineTransform t = drawn->affineTransform();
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

void GPSView::buildControlButtons() {}

void GPSView::toggle(NSObject*)
{
    UIView* parent = dataBarHome_ ? dataBarHome_ : superview();
    if (!dataBar_ || !parent)
        return;
    if (dataBar_->superview() && dataBar_->superview() != parent)
        return;
    if (displayNavInfo_) {
        dataBar_->removeFromSuperview();
        displayNavInfo_ = false;
        return;
    }
    const CGRect b = parent->bounds();
    const CGRect bar = dataBar_->frame();
    const double y = b.size.height - bar.size.height;
    if (UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad)
        dataBar_->setFrame(CGRectMake(0, y, b.size.width, bar.size.height));
    else
        dataBar_->setFrame(CGRectMake(bar.origin.x, y, bar.size.width, bar.size.height));
    parent->addSubview(Ref<UIView>(dataBar_));
    displayNavInfo_ = true;
}

Ref<NSMutableDictionary> GPSView::settings() const
{
    Ref<NSMutableDictionary> d = AbstractInstrumentView::settings();
    state_->setScale(clampedScale(state_->scale()));
    d->setObject(NSNumber::numberWithDouble(static_cast<float>(state_->scale())), nsString("currentScale"));
    d->setObject(NSNumber::numberWithBool(state_->trackUp()), nsString("rotable"));
    d->setObject(NSNumber::numberWithDouble(referenceLat_), nsString("referenceLat"));
    d->setObject(NSNumber::numberWithDouble(referenceLon_), nsString("referenceLon"));
    d->setObject(NSNumber::numberWithDouble(originLat_), nsString("originLat"));
    d->setObject(NSNumber::numberWithDouble(originLon_), nsString("originLon"));
    d->setObject(NSNumber::numberWithDouble(state_->latestValidLatitude()), nsString("latestValidLat"));
    d->setObject(NSNumber::numberWithDouble(state_->latestValidLongitude()), nsString("latestValidLon"));
    if (Ref<NSObject> waypoint = d->objectForKey(nsString("waypoint").get()))
        d->setObject(waypoint, nsString("selectedWaypoint"));
    d->removeObjectForKey(nsString("flightPlan").get());
    d->removeObjectForKey(nsString("nextWaypoint").get());
    Diagnostics::report(Diagnostics::Level::info, "app.map", "Storing " + std::to_string(d->count()) + " settings");
    return d;
}

void GPSView::setSettings(NSDictionary* settings)
{
    Diagnostics::report(Diagnostics::Level::info, "app.map",
                        "Restoring " + std::to_string(settings ? settings->count() : 0) + " settings");
    auto* weather = dynamic_cast<NSNumber*>(defaultsValue("weatherOnMap"));
    showWeatherOnMap_ = weather && weather->boolValue();

    auto* planPath = dynamic_cast<NSString*>(entry(settings, "flightPlan"));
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
    publishTarget();
    state_->setLatestValidPosition(numberFor(settings, "latestValidLon", 0), numberFor(settings, "latestValidLat", 0));
    state_->setScale(clampedScale(numberFor(settings, "currentScale", kDefaultScale)));
    state_->setTrackUp(numberFor(settings, "rotable", 0) != 0);

    if (auto* mask = dynamic_cast<NSNumber*>(defaultsValue("filteredMask"))) {
        filteredMask_ = static_cast<uint32_t>(mask->longLongValue());
    } else {
        filteredMask_ = kDefaultFilteredMask;
        NSUserDefaults::standardUserDefaults()->setObject(NSNumber::numberWithLongLong(kDefaultFilteredMask),
                                                          nsString("filteredMask"));
        NSUserDefaults::standardUserDefaults()->synchronize();
    }
    auto* widgets = dynamic_cast<NSNumber*>(defaultsValue("widgetsMask"));
    setWidgetMask(widgets ? static_cast<int>(widgets->longLongValue()) : 0);
    refreshMapModeButton();
}

void GPSView::updateUnits()
{
    auto* mode = dynamic_cast<NSNumber*>(defaultsValue("mapMode"));
    useMC_ = !mode || mode->longLongValue() == 0;
    auto* rotations = dynamic_cast<NSNumber*>(defaultsValue("allowManualRotations"));
    allowManualRotate_ = rotations && rotations->boolValue();
    if (dataBar_)
        setLabel(dataBar_->trackModeLabel(), "TRK");
    AbstractInstrumentView::updateUnits();
}

void GPSView::setWaypoint(Ref<NSDictionary> waypoint)
{
    if (waypoint) {
        auto* identifier = dynamic_cast<NSString*>(entry(waypoint.get(), "waypoint_id"));
        auto* name = dynamic_cast<NSString*>(entry(waypoint.get(), "waypoint_name"));
        directToString_ = identifier ? identifier->text() : std::string();
        if (name)
            directToString_ += (directToString_.empty() ? "" : " ") + name->text();
        if (directToString_.empty())
            directToString_ = "-";
    } else {
        directToString_.clear();
    }
    autozoomNotified_ = 50;
    cachedExtendedRunwayImage_ = nullptr;
    overlay_->resetDirectToPoints();
    AbstractInstrumentView::setWaypoint(std::move(waypoint));
    publishTarget();
}

void GPSView::publishTarget()
{
    state_->setTarget({selectedWaypoint_, referenceLat_, referenceLon_, originLat_, originLon_});
}

// ---- Clearing and the nearest airport

void GPSView::clearAll()
{
    const bool chartShown = mapManager_ && mapManager_->cachedApproachChart();
    if (!chartShown && !selectedWaypoint())
        return;
    std::vector<Ref<NSString>> others;
    if (chartShown)
        others.push_back(localizedNSString(nsString("kHideApproachChart").get()));
    clearActionSheet_ = makeRef<UIActionSheet>(localizedNSString(nsString("kClearSelection").get()), this,
                                               localizedNSString(nsString("cancel").get()),
                                               localizedNSString(nsString("kClearAll").get()), std::move(others));
    clearActionSheet_->showInView(superview() ? superview() : this);
}

void GPSView::_clearAll()
{
    setWaypoint(nullptr);
    flightPlanPath_.clear();
    mySetNeedsDisplay();
}

void GPSView::selectNearestAirfield()
{
    if (!selectedWaypoint()) {
        _selectNearestAirfield();
        return;
    }
    replaceAlert_ = makeRef<UIAlertView>(localizedNSString(nsString("kSelectNearestAirfield").get()),
                                         localizedNSString(nsString("kSelectAirfieldQuery").get()), this,
                                         localizedNSString(nsString("kKeepCurrent").get()),
                                         std::vector<Ref<NSString>> {localizedNSString(nsString("kGotoNearest").get())});
    replaceAlert_->show();
}

void GPSView::_selectNearestAirfield()
{
    _clearAll();
    Ref<NSMutableDictionary> nearest;
    double best = 10000000;
    const NSArray* nearby = cachedNearbyWaypoints_.get();
    for (std::size_t i = 0; nearby && i < nearby->count(); ++i) {
        auto* waypoint = dynamic_cast<NSDictionary*>(nearby->objectAtIndex(i).get());
        if (!waypoint || numberFor(waypoint, "waypoint_type", -1) != 1)
            continue;
        const double distance = sensors_->distanceToLat(numberFor(waypoint, "waypoint_latitude", 0),
                                                         numberFor(waypoint, "waypoint_longitude", 0));
        if (distance < best) {
            best = distance;
            nearest = NSMutableDictionary::dictionaryWithDictionary(waypoint);
        }
    }
    filteredMask_ |= 2u;  // airports stay shown
    if (!nearest)
        return;
    WaypointDatabases::sharedDatabases()->loadWaypointDetails(nearest.get());
    setWaypoint(nearest);
}

void GPSView::actionSheet_clickedButtonAtIndex(UIActionSheet* sheet, long buttonIndex)
{
    if (sheet == clearActionSheet_.get() && buttonIndex == sheet->destructiveButtonIndex())
        _clearAll();
    if (sheet == clearActionSheet_.get())
        clearActionSheet_ = nullptr;
}

void GPSView::alertView_clickedButtonAtIndex(UIAlertView* alert, long buttonIndex)
{
    if (alert != replaceAlert_.get())
        return;
    replaceAlert_ = nullptr;
    if (buttonIndex == 1)
        _selectNearestAirfield();
}

CGRect GPSView::getRectForPoint(float longitude, float latitude, float radius)
{
    // The square inscribed in the circle of that radius.
    const float h = radius / 60.0f / 1.4142135f;
    const float w = h / std::cos(latitude * static_cast<float>(kRadiansPerDegree));
    return CGRectMake(longitude - w, latitude - h, 2 * w, 2 * h);
}

void GPSView::recomputeDisplayedArea()
{
    const double W = contextRect_.size.width, H = contextRect_.size.height, s = state_->scale();
    const double centreLongitude = state_->centreLongitude(), centreLatitude = state_->centreLatitude();
    verticalDisplayedDistance_ = H / s / 60;
    lowerLeftCoordinate_.latitude = static_cast<float>(centreLatitude - verticalDisplayedDistance_ / 2);
    topLeftCoordinate_.latitude = static_cast<float>(lowerLeftCoordinate_.latitude + verticalDisplayedDistance_);
    lowerDisplayedDistance_ = (W / s) / (std::cos(lowerLeftCoordinate_.latitude * kRadiansPerDegree) * 60);
    lowerLeftCoordinate_.longitude = static_cast<float>(centreLongitude - lowerDisplayedDistance_ / 2);
    upperDisplayedDistance_ = (W / s) / (std::cos(topLeftCoordinate_.latitude * kRadiansPerDegree) * 60);
    topLeftCoordinate_.longitude = static_cast<float>(centreLongitude - upperDisplayedDistance_ / 2);
}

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
    const bool validFix = now.isLocationValid && now.isValidForNav;
    const double elevation =
        validFix ? ElevationManager::sharedManager()->getElevationAtLon(longitude, latitude) : -99999;

    if (!editMode_)
        checkForNextLeg();
    AbstractInstrumentView::updateDisplay(notification);
    if (validFix) {
        state_->setLatestValidPosition(longitude, latitude);
        storeLatitude(latitude, longitude, timestamp);
    }
    if (!state_->panned())
        state_->setCentre(state_->latestValidLongitude(), state_->latestValidLatitude());
    recomputeDisplayedArea();
    const double centreLongitude = state_->centreLongitude(), centreLatitude = state_->centreLatitude();
    // The waypoints follow the map centre: their cache feeds this view's
    // names and the geo-grid's symbols. The weather stations follow only a
    // valid fix, and only while they are shown.
    const double across =
        std::max(contextRect_.size.width / state_->scale(), contextRect_.size.height / state_->scale());
    if (MovingMapWaypoints::shared() == this && (validFix || centreLongitude != 0 || centreLatitude != 0))
        PlatformWaypointsCache::sharedCache()->updateWithCenterAtLat(centreLatitude, centreLongitude, across / 2);
    if (validFix && showWeatherOnMap_)
        WeatherSourceObjc::sharedSource()->updateWithCenterAtLat(centreLatitude, centreLongitude, across / 2);
    mySetNeedsDisplay();

    if (dataBar_) {
        setLabel(dataBar_->speedLabel(), "GS");
        if (validFix) {
            setLabel(dataBar_->speed(), sensors_->formattedSpeed(speed));
            setLabel(dataBar_->course(), SensorsGeodesy::formattedCourse(trackAngle_));
            setLabel(dataBar_->accuracy(), sensors_->formattedDistance(horizontal));
            dataBar_->accuracy()->setTextColor(UIColor::colorWithRed(0, 1, 0, 1));
            if (directToString_.empty()) {
                for (UILabel* label : {dataBar_->etaLabel(), dataBar_->eetLabel(), dataBar_->bearingLabel(),
                                       dataBar_->distanceLabel(), dataBar_->toWpField()})
                    setLabel(label, "-");
                dataBar_->legTypeImage()->setImage(nullptr);
            }
            const bool speedAndCourse = now.isValidForSpeedAndCourse;
            dataBar_->setBackgroundColor(speedAndCourse ? UIColor::colorWithRed(0, 0.05, 0, 0.75)
                                                        : UIColor::colorWithRed(0.18, 0.1, 0, 0.75));
            const double altitude = now.bestAltitude;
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
        if (isAirspeed) {
            setLabel(dataBar_->speedLabel(), "IAS");
            setLabel(dataBar_->speed(), sensors_->formattedSpeed(speed));
        }
        if (hasPressure) {
            setLabel(dataBar_->altField(), sensors_->formattedAltitude(pressureAltitude));
            setLabel(dataBar_->altGNDField(), elevation < -9999
                                                  ? std::string("!")
                                                  : sensors_->formattedAltitude(pressureAltitude - elevation));
        }
        dataBar_->accuracySymbol()->setImage(sensors_->accuracySymbol());
        const bool simulated = now.source.isSimulator || now.source.isReplay;
        dataBar_->setSimulatedSource(simulated ? now.source.title : std::string());
    }
    // The approach chart of the aerodrome ahead comes up by itself.
    if (ApproachChartsManager* charts = ApproachChartsManager::sharedManager(); charts && !zooming_)
        charts->checkForVTCInVicinity(getRectForPoint(static_cast<float>(state_->latestValidLongitude()),
                                                      static_cast<float>(state_->latestValidLatitude()), 5),
                                      &chartToggle_);
    double altitude = 0;
    if (hasPressure)
        altitude = pressureAltitude;
    else if (validFix)
        altitude = now.bestAltitude;
    // The obstacle cache filters obstacles by the aircraft's altitude in feet.
    static BaseString altitudeKey("aircraftAltKey"_lit);
    BaseUserDefaults::standardUserDefaults(1)->setDoubleForKey(altitude * 3.2808399, &altitudeKey);
}

void GPSView::checkForNextLeg()
{
    if (directToString_.empty())
        return;
    const double distance = sensors_->distanceToLat(referenceLat_, referenceLon_) / 1852;
    if (!zooming_ && !state_->panned()) {
        for (const ApproachStep& step : kApproachSteps) {
            if (distance < step.distance && autozoomNotified_ > step.distance) {
                autozoomNotified_ = step.distance;
                state_->setScale(std::max(state_->scale(), step.scale));
                break;
            }
        }
    }
    // The runway picture is made once per target and dropped with the option.
    if (!(displayOptionsMask_ & 8))
        cachedExtendedRunwayImage_ = nullptr;
    else if (!cachedExtendedRunwayImage_)
        cachedExtendedRunwayImage_ = TopoRasterFactory::runwayLabelForWaypoint(selectedWaypoint());
}

void GPSView::storeLatitude(double latitude, double longitude, double timestamp)
{
    if (timestamp < flightPathTimestamp_ + kFlightPathInterval)
        return;
    addFlightPathPoint({latitude, longitude});
    flightPathTimestamp_ = timestamp;
}

void GPSView::setInnerRotation(double degrees)
{
    CATransaction::begin();
    CATransaction::setDisableActions(true);
    for (const Ref<PLDLayer>& inner : {navplanLayer_, overlayLayer_, terrainLayer_})
        if (!AbstractLayer::setLayerRotation(inner.get(), degrees * kRadiansPerDegree))
            Diagnostics::report(Diagnostics::Level::warning, "app.map", "A map layer could not be turned");
    CATransaction::commit();
}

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
    if (state_->panned())
        return;
    state_->setAngle(state_->trackUp() ? visualTrackAngle_ : 0);
    setInnerRotation(360 - state_->angle());
}

void GPSView::mySetNeedsDisplay()
{
    if (disableEvents_)
        return;
    updateTerrain();
    if (state_->trackUp()) {
        if (state_->panned() || zooming_) {
            setInnerRotation(360 - state_->angle());
            CATransaction::begin();
            CATransaction::setDisableActions(true);
            if (zooming_) {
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
            setInnerRotation(0);
            navplanLayer_->setNeedsDisplay();
            overlayLayer_->setNeedsDisplay();
        }
        CATransaction::commit();
        scaleAndInfoLayer_->setNeedsDisplay();
    }
}

void GPSView::updateTerrain()
{
    if (!mapManager_ && usesSharedMapManager_) {
        MapTileLoader::install();
        mapManager_ = MapManager::sharedManager();
        // The symbols over the tiles: the grid's cells join this view's
        // overlay layer. Like the manager and this view, it lives for the run.
        mapManager_->setOverlayGrid(new GeoGridOverlay(overlayLayer_, UIScreen::mainScreen()->scale()));
    }
    if (!mapManager_)
        return;
    CATransaction::begin();
    mapManager_->drawMapInCurrentContext(this, state_->centreLongitude(), state_->centreLatitude(), state_->scale(),
                                         sensors_ ? sensors_->altitude() : 0,
                                         static_cast<float>(state_->angle()));
    CATransaction::commit();
}

Ref<CGPath> GPSView::pathForVisibleRegionInOverlay()
{
    // The view's corners about the overlay's centre, turned as the map is.
    const CGRect b = bounds();
    const double cx = contextRect_.size.width / 2, cy = contextRect_.size.height / 2;
    const double angle = (360 - state_->angle()) * kRadiansPerDegree;
    const double c = std::cos(-angle), s = std::sin(-angle);
    const double hw = b.size.width / 2, hh = b.size.height / 2;
    CGMutablePathRef made = CGPathCreateMutable();
    Ref<CGPath> path(made);
    CGPathRelease(made);
    const double corners[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
    for (int i = 0; i < 4; ++i) {
        const double x = cx + corners[i][0] * c - corners[i][1] * s, y = cy + corners[i][0] * s + corners[i][1] * c;
        (i ? CGPathAddLineToPoint : CGPathMoveToPoint)(made, nullptr, x, y);
    }
    CGPathCloseSubpath(made);
    return path;
}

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

void GPSView::updatePlayerButton(bool restart)
{
    playerButton_->setHidden(!replayToolbar_);
    if (restart)
        flightPathTimestamp_ = 0;
}

void GPSView::addFlightPathPoint(PathPoint point)
{
    flightPath_.push_back(point);
    if (flightPath_.size() > kFlightPathLength)
        flightPath_.erase(flightPath_.begin());
}

void GPSView::clearFlightPath() { flightPath_.clear(); }

Ref<UIImage> GPSView::planeImage() const { return planeSymbolSet_ ? planeSymbolSet_->getTopViewImage() : nullptr; }

Ref<NSDictionary> GPSView::makeTempWaypointAtLon(double longitude, double latitude) const
{
    Ref<NSMutableDictionary> waypoint = NSMutableDictionary::dictionaryWithCapacity(10);
    waypoint->setObject(NSNumber::numberWithLongLong(3), nsString("waypoint_type"));
    waypoint->setObject(NSNumber::numberWithDouble(longitude), nsString("waypoint_longitude"));
    waypoint->setObject(NSNumber::numberWithDouble(latitude), nsString("waypoint_latitude"));
    // Feet; no terrain data gives 0.
    const float feet = static_cast<float>(ElevationManager::sharedManager()->getElevationAtLon(longitude, latitude) *
                                          3.28084);
    waypoint->setObject(NSNumber::numberWithDouble(feet < -1000 ? 0 : feet), nsString("waypoint_elevation"));
    waypoint->setObject(NSNumber::numberWithBool(true), nsString("temporary"));
    waypoint->setObject(localizedNSString(nsString("kUserWP").get()), nsString("waypoint_id"));
    return waypoint;
}

void GPSView::updatePlaneWidget()
{
    planeSymbolSet_ = BitmapSet::sharedSet();
    // The symbol is drawn with the route.
    navplanLayer_->setNeedsDisplay();
}

void GPSView::findNearbyWaypoints()
{
    PlatformWaypointsCache* cache = PlatformWaypointsCache::sharedCache();
    const double s = state_->scale();
    const float radius = static_cast<float>(std::max(contextRect_.size.width / s, contextRect_.size.height / s) / 2);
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
        return overlay_->pointForLon(longitude, latitude);
    };
    // The centre mapping undone: the centre latitude's cosine both ways.
    scene.positionForPoint = [this](CGPoint point, double& longitude, double& latitude) {
        const double s = state_->scale() * 60, centreLatitude = state_->centreLatitude();
        latitude = centreLatitude - (point.y - contextRect_.size.height / 2) / s;
        longitude = state_->centreLongitude() +
                    (point.x - contextRect_.size.width / 2) / (std::cos(centreLatitude * kRadiansPerDegree) * s);
    };
    scene.scale = state_->scale();
    scene.cachedWaypoints = cachedNearbyWaypoints_;
    scene.routePoints = flightPlan_;
    scene.dbLock = &zoneSearch_.dbLock();
    scene.editMode = editMode_;
    scene.filteredMask = filteredMask_;
    scene.minWeight = overlay_->minWeight();
    auto* hidden = dynamic_cast<NSNumber*>(defaultsValue("enableHiddenPointsSelection"));
    scene.hiddenPointsSelectable = hidden && hidden->boolValue();
    if (showWeatherOnMap_)
        scene.stations = WeatherSourceObjc::sharedSource()->getNearbyStations();
    static BaseString notamsKey("notamsOnMap"_lit);
    if (BaseUserDefaults::standardUserDefaults(1)->boolForKey(&notamsKey))
        scene.notamsAround = [](double latitude, double longitude, double radiusMetres) {
            BaseAutoreleasePool pool;
            return Ref<NSArray>(nsArrayFromBaseArray(
                NotamsDatabase::sharedInstance()->getNotamsAround(longitude, latitude, radiusMetres, true)));
        };
    if (mapManager_)
        scene.airspacesAt = [manager = mapManager_](double latitude, double longitude) {
            Ref<NSMutableArray> zones = NSMutableArray::arrayWithCapacity(2);
            for (const MapOverlayGrid::Airspace& airspace : manager->airspacesAtLatitude(latitude, longitude)) {
                Ref<NSMutableDictionary> zone = NSMutableDictionary::dictionaryWithCapacity(4);
                zone->setObject(nsString(airspace.zoneName), nsString("zone_name"));
                // The class code, as the card names it.
                char* end = nullptr;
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

void GPSView::waypointAction(NSObject*) { popups_->dismissOverlays(); }

void GPSView::displaySpecificApproachChart(CalibratedChart* chart)
{
    if (!chart || !mapManager_)
        return;
    if (ApproachChartsManager* charts = ApproachChartsManager::sharedManager())
        charts->setManualMode(true);
    mapManager_->setCachedApproachChart(Ref<CalibratedChart>(chart));
    state_->setPanned(true);
    state_->setCentre((chart->startLongitude + chart->endLongitude) / 2, (chart->startLatitude + chart->endLatitude) / 2);
    mySetNeedsDisplay();
}
