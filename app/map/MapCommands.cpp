#include "app/map/MapCommands.h"

#include <cmath>
#include <exception>

#include "app/aerodata/WaypointDatabases.h"
#include "app/map/ApproachChartsManager.h"
#include "app/map/ElevationCompositionView.h"
#include "app/map/GPSView.h"
#include "app/map/MapManager.h"
#include "app/map/MapState.h"
#include "platform/diagnostics/Diagnostics.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIWindow.h"
#include "qlx/localisation/BaseLocalizationManager.h"

namespace {

constexpr double kRadiansPerDegree = M_PI / 180;
// Arc-minutes of latitude per degree: the scale is points per minute.
constexpr double kMinutesPerDegree = 60;

MapCommands::Outside& installed()
{
    static MapCommands::Outside* const outside = new MapCommands::Outside();
    return *outside;
}

double numberFor(NSDictionary* dictionary, const char* name, double fallback)
{
    auto* number = dictionary ? dynamic_cast<NSNumber*>(dictionary->objectForKey(nsString(name).get()).get()) : nullptr;
    return number ? number->doubleValue() : fallback;
}

bool settingOn(const char* name)
{
    auto* value = dynamic_cast<NSNumber*>(NSUserDefaults::standardUserDefaults()->objectForKey(nsString(name).get()).get());
    return value && value->boolValue();
}

bool isTablet() { return UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad; }

}  // namespace

void MapCommands::install(Outside outside) { installed() = std::move(outside); }

const MapCommands::Outside& MapCommands::outside() { return installed(); }

MapCommands::MapCommands(GPSView& view) : view_(view) {}

MapState& MapCommands::state() const { return *view_.state(); }

Ref<NSString> MapCommands::text(const char* key) { return localizedNSString(nsString(key).get()); }

void MapCommands::presentSheet(UIActionSheet* sheet)
{
    UIView* home = nullptr;
    if (isTablet() && view_.window())
        home = view_.superview();
    if (!home)
        home = UIApplication::sharedApplication()->keyWindow();
    sheet->showInView(home ? home : &view_);
}

// ---- the target

void MapCommands::setWaypoint(Ref<NSDictionary> waypoint)
{
    // The audio cues listen on the base library's centre: a platform post
    // reaches it through the event loop's bridge.
    NSNotificationCenter::defaultCenter()->postNotificationName(nsString(kTargetWaypointSetNotification),
                                                                Ref<NSObject>(&view_), waypoint);
    std::string named;
    if (waypoint) {
        auto* identifier = dynamic_cast<NSString*>(waypoint->objectForKey(nsString("waypoint_id").get()).get());
        auto* name = dynamic_cast<NSString*>(waypoint->objectForKey(nsString("waypoint_name").get()).get());
        named = identifier ? identifier->text() : std::string();
        if (name)
            named += (named.empty() ? "" : " ") + name->text();
        if (named.empty())
            named = std::string(1, '-');
    }
    view_.directToString_ = std::move(named);
    view_.autozoomNotified_ = 50;
    view_.cachedExtendedRunwayImage_ = nullptr;
    view_.overlay_->resetDirectToPoints();
    view_.AbstractInstrumentView::setWaypoint(waypoint);
    view_.publishTarget();
    if (const auto& next = outside().nextWaypoint)
        next(waypoint.get());
    if (GPSDataBar* bar = view_.dataBar_) {
        NSMutableArray* route = flightPlan();
        const bool direct = waypoint && (!route || route->count() == 0);
        bar->legTypeImage()->setImage(direct ? UIImage::imageNamed("directLeg.png") : nullptr);
        if (direct)
            bar->toWpField()->setText(nsString(view_.directToString_));
        if (!waypoint) {
            bar->eetView()->removeFromSuperview();
        } else if (view_.displayNavInfo_ && !bar->eetView()->superview()) {
            // Hidden and shown again: the bar is laid out anew with the panel in it.
            view_.toggle(nullptr);
            view_.toggle(nullptr);
        }
    }
    if (view_.editMode_ || settingOn("disableNav1useLeg"))
        return;
    handToInstrument(outside().navigation, waypoint.get());
}

void MapCommands::handToInstrument(const std::function<AbstractInstrumentView*()>& instrument, NSDictionary* waypoint)
{
    if (AbstractInstrumentView* taker = instrument ? instrument() : nullptr)
        taker->setWaypoint(Ref<NSDictionary>(waypoint));
}

void MapCommands::clearAll()
{
    MapManager* manager = view_.mapManager_;
    const bool chartShown = manager && manager->cachedApproachChart();
    if (!chartShown && !view_.selectedWaypoint())
        return;
    std::vector<Ref<NSString>> others;
    if (chartShown)
        others.push_back(text("kHideApproachChart"));
    clearActionSheet_ =
        makeRef<UIActionSheet>(text("kClearSelection"), &view_, text("cancel"), text("kClearAll"), std::move(others));
    presentSheet(clearActionSheet_.get());
}

void MapCommands::_clearAll()
{
    setWaypoint(nullptr);
    view_.routeEditor().clearFlightPlan();
    view_.flightPlanPath_.clear();
    view_.mySetNeedsDisplay();
}

void MapCommands::selectNearestAirfield()
{
    if (!view_.selectedWaypoint()) {
        _selectNearestAirfield();
        return;
    }
    replaceAlert_ = makeRef<UIAlertView>(text("kSelectNearestAirfield"), text("kSelectAirfieldQuery"), &view_,
                                         text("kKeepCurrent"), std::vector<Ref<NSString>> {text("kGotoNearest")});
    replaceAlert_->show();
}

void MapCommands::_selectNearestAirfield()
{
    _clearAll();
    pickNearestAirport();
}

void MapCommands::pickNearestAirport()
{
    // A failing lookup leaves the map cleared, as it found no airport.
    try {
        Ref<NSMutableDictionary> nearest;
        double best = 10000000;
        const NSArray* nearby = view_.cachedNearbyWaypoints_.get();
        for (std::size_t i = 0; nearby && i < nearby->count(); ++i) {
            auto* waypoint = dynamic_cast<NSDictionary*>(nearby->objectAtIndex(i).get());
            if (!waypoint || numberFor(waypoint, "waypoint_type", -1) != 1)
                continue;
            const double distance = view_.sensors_->distanceToLat(numberFor(waypoint, "waypoint_latitude", 0),
                                                                   numberFor(waypoint, "waypoint_longitude", 0));
            if (distance < best) {
                best = distance;
                nearest = NSMutableDictionary::dictionaryWithDictionary(waypoint);
            }
        }
        state().setFilteredMask(state().filteredMask() | 2u);  // airports stay shown
        _clearAll();
        if (!nearest)
            return;
        WaypointDatabases::sharedDatabases()->loadWaypointDetails(nearest.get());
        setWaypoint(nearest);
    } catch (const std::exception& failure) {
        Diagnostics::report(Diagnostics::Level::warning, "app.map",
                            std::string("The nearest airport could not be chosen: ") + failure.what());
    }
}

void MapCommands::selectPOI()
{
    selectActionSheet_ = makeRef<UIActionSheet>(text("kSelectAnOption"), &view_, text("cancel"), text("kClearAll"),
                                                std::vector<Ref<NSString>> {text("kWaypoints"), text("kNearestAirfield")});
    presentSheet(selectActionSheet_.get());
}

void MapCommands::waypointAction(bool fromSearchPane)
{
    view_.popups().dismissOverlays();
    if (!view_.closestWaypoint())
        return;
    if (view_.editMode_) {
        view_.routeEditor().editWaypointAction(fromSearchPane);
        return;
    }
    affectPointActionSheet_ =
        makeRef<UIActionSheet>(text("kAffectWaypointTo"), &view_, text("cancel"), text("kMapDirectTo"),
                               std::vector<Ref<NSString>> {nsString("HSI"), nsString("VOR"), nsString("ADF")});
    presentSheet(affectPointActionSheet_.get());
}

NSMutableArray* MapCommands::flightPlan() const { return view_.routeEditor().flightPlan(); }

void MapCommands::setFlightPlan(Ref<NSArray> route) { view_.routeEditor().setFlightPlan(std::move(route)); }

void MapCommands::presentNewWaypointSheet(Ref<NSString> title)
{
    newWaypointActionSheet_ =
        makeRef<UIActionSheet>(std::move(title), &view_, text("cancel"),
                               text(view_.editMode_ ? "kAddToRoute" : "kDirectTo"),
                               std::vector<Ref<NSString>> {text("kInsertInDatabase")});
    presentSheet(newWaypointActionSheet_.get());
}

// ---- storing a waypoint

void MapCommands::addWaypointToDB()
{
    const auto& maker = outside().waypointEditor;
    if (!maker) {
        Diagnostics::report(Diagnostics::Level::warning, "app.map",
                            "No user-waypoint editor is installed: the waypoint is not stored");
        return;
    }
    UIWindow* window = UIApplication::sharedApplication()->keyWindow();
    UIViewController* root = window ? window->rootViewController() : nullptr;
    Ref<UIViewController> editor = maker(temporaryWaypoint_.get());
    if (!root || !editor) {
        Diagnostics::report(Diagnostics::Level::warning, "app.map", "The user-waypoint editor has no screen to open on");
        return;
    }
    if (isTablet())
        editor->setModalPresentationStyle(UIModalPresentationFormSheet);
    root->presentViewController(std::move(editor), true);
}

void MapCommands::didAddWaypointToDB(const std::string* rowId)
{
    NSMutableArray* route = flightPlan();
    if (!rowId || !temporaryWaypoint_ || !route)
        return;
    for (std::size_t i = 0; i < route->count(); ++i) {
        if (route->objectAtIndex(i).get() != temporaryWaypoint_.get())
            continue;
        Ref<NSMutableDictionary> stored = WaypointDatabases::sharedDatabases()->findWaypointWithDBID(*rowId);
        if (!stored)
            return;
        view_.routeEditor().replaceRoutePoint(i, stored);
        view_.navplanLayer()->setNeedsDisplay();
        return;
    }
}

// ---- the answers

void MapCommands::actionSheetAnswered(UIActionSheet* sheet, long buttonIndex)
{
    if (!sheet)
        return;
    if (sheet == affectPointActionSheet_.get()) {
        Ref<NSDictionary> picked = Ref<NSDictionary>(view_.closestWaypoint());
        affectPointActionSheet_ = nullptr;
        const Outside& to = outside();
        switch (buttonIndex) {
        case 0:
            _clearAll();
            setWaypoint(picked);
            break;
        case 1:
            handToInstrument(to.hsi, picked.get());
            break;
        case 2:
            handToInstrument(to.vor, picked.get());
            break;
        case 3:
            handToInstrument(to.adf, picked.get());
            break;
        default:
            break;
        }
    } else if (sheet == newWaypointActionSheet_.get()) {
        Ref<NSDictionary> offered = std::move(temporaryWaypoint_);
        newWaypointActionSheet_ = nullptr;
        if (buttonIndex == 1) {
            // The editor opens on the offered waypoint, which stays the temporary one.
            temporaryWaypoint_ = offered;
            addWaypointToDB();
            temporaryWaypoint_ = nullptr;
        } else if (buttonIndex == 0 && view_.editMode_) {
            view_.routeEditor().addOfferedWaypoint(offered);
        } else if (buttonIndex == 0) {
            _clearAll();
            setWaypoint(offered);
        }
    } else if (sheet == clearActionSheet_.get()) {
        clearActionSheet_ = nullptr;
        if (buttonIndex == 0) {
            _clearAll();
        } else if (buttonIndex == 1 && buttonIndex != sheet->cancelButtonIndex()) {
            view_.hideApproachChart();
        }
    } else if (sheet == selectActionSheet_.get()) {
        selectActionSheet_ = nullptr;
        if (buttonIndex >= 0 && buttonIndex <= 2)
            _clearAll();
        if (buttonIndex == 2)
            pickNearestAirport();
        else if (buttonIndex == 1)
            view_.AbstractInstrumentView::selectPOI();
    }
}

void MapCommands::alertAnswered(UIAlertView* alert, long buttonIndex)
{
    if (!alert || alert != replaceAlert_.get())
        return;
    replaceAlert_ = nullptr;
    if (buttonIndex == 1)
        _selectNearestAirfield();
}

// ---- map mode and buttons

MapCommands::MapMode MapCommands::mapMode() const
{
    if (state().panned())
        return MapMode::panned;
    return state().trackUp() && !view_.editMode_ ? MapMode::trackUp : MapMode::northUp;
}

const char* MapCommands::imageNameForMode(MapMode mode)
{
    switch (mode) {
    case MapMode::panned:
        return "panned.png";
    case MapMode::trackUp:
        return "track-up.png";
    case MapMode::northUp:
        break;
    }
    return "nord-up.png";
}

void MapCommands::toggleMapMode()
{
    if (state().panned())
        state().setPanned(false);
    else if (!view_.editMode_)
        state().setTrackUp(!state().trackUp());
    refreshMapModeButton();
    view_.updateCourse(nullptr);
}

void MapCommands::showMapMode()
{
    const MapMode mode = mapMode();
    if (mode == MapMode::northUp)
        state().setAngle(0);
    else if (mode == MapMode::trackUp)
        state().setAngle(view_.visualTrackAngle());
    if (mapModeButton_) {
        Ref<UIImage> image = UIImage::imageNamed(imageNameForMode(mode));
        mapModeButton_->setImage(image, UIControlStateNormal);
        mapModeButton_->setImage(image, UIControlStateHighlighted);
    }
}

void MapCommands::refreshMapModeButton()
{
    showMapMode();
    UIView* parent = view_.superview();
    if (!view_.zooming_ && parent) {
        // Track-up puts the aircraft (the view's centre) at two thirds of
        // the parent's height less 20 points: more of the map ahead shows.
        CGRect frame = parent->bounds();
        if (state().trackUp() && !view_.editMode_)
            frame.size.height = frame.size.height * 4 / 3 - 40;
        if (!CGRectEqualToRect(frame, view_.frame())) {
            view_.setFrame(frame);
            view_.setNeedsLayout();
        }
    }
    view_.layoutIfNeeded();
    view_.updateDisplay(nullptr);
}

void MapCommands::buildControlButtons()
{
    UIView* parent = view_.superview();
    const auto button = [&](Ref<UIButton> made, CGRect frame, const char* image, std::function<void()> action) {
        made->setFrame(frame);
        made->setImage(UIImage::imageNamed(image), UIControlStateNormal);
        made->removeTarget(this, UIControlEventTouchUpInside);
        made->addTarget(this, [action = std::move(action)](UIControl*) { action(); }, UIControlEventTouchUpInside);
        if (parent)
            parent->addSubview(made);
        return made;
    };
    if (!mapModeButton_)
        mapModeButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
    button(mapModeButton_, CGRectMake(5, 5, 40, 40), "nord-up.png", [this] { toggleMapMode(); });
    UIButton* replay = button(view_.playerButton_, CGRectMake(5, 105, 40, 40), "replay.png",
                              [this] { displayReplayToolbar(); })
                           .get();
    replay->setHidden(true);
    if (!isTablet()) {
        if (!settingsButton_)
            settingsButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
        button(settingsButton_, CGRectMake(5, 55, 40, 40), "Settings.png", [this] {
            if (settingsAction_)
                settingsAction_();
            else
                view_.placeEditToolbar();
        });
    }
    // The bar shown again from hidden; a screen that makes the bar after
    // the buttons shows it itself.
    if (view_.dataBar_) {
        view_.displayNavInfo_ = false;
        view_.toggle(nullptr);
    }
    refreshMapModeButton();
}

void MapCommands::displayReplayToolbar()
{
    const auto& toolbar = outside().replayToolbar;
    UIView* bar = toolbar ? toolbar() : nullptr;
    if (!bar || bar->superview())
        return;
    UIView* parent = view_.superview() ? view_.superview() : &view_;
    parent->addSubview(Ref<UIView>(bar));
    view_.replayToolbar_ = Ref<UIView>(bar);
}

void MapCommands::showElevationWindow()
{
    const auto& below = outside().displayViewBelow;
    ElevationCompositionView* profile = ElevationCompositionView::sharedView();
    if (settingOn("elevationGraph") && !settingOn("3DActive")) {
        if (below)
            below(profile);
        view_.affectLegToElevationView();
        return;
    }
    profile->removeFromSuperview();
    if (below)
        below(nullptr);
}

// ---- positions and points

CGPoint MapCommands::pointForLon(double longitude, double latitude) const
{
    const CGRect r = view_.contextRect();
    const double s = state().scale(), centreLatitude = state().centreLatitude();
    const float x = static_cast<float>(r.size.width / 2 + std::cos(centreLatitude * kRadiansPerDegree) * s *
                                                              kMinutesPerDegree * (longitude - state().centreLongitude()));
    const float y = static_cast<float>(r.size.height / 2 + s * kMinutesPerDegree * (centreLatitude - latitude));
    return CGPointMake(x, y);
}

void MapCommands::lonLatForPoint(double& longitude, double& latitude, CGPoint point) const
{
    // The inverse of pointForLon: the same cosine of the centre's latitude
    // across the whole view, so a touch lands on the place drawn under it.
    const CGRect r = view_.contextRect();
    const double s = state().scale(), centreLatitude = state().centreLatitude();
    latitude = centreLatitude + (r.size.height / 2 - point.y) / (s * kMinutesPerDegree);
    longitude = state().centreLongitude() +
                (point.x - r.size.width / 2) / (std::cos(centreLatitude * kRadiansPerDegree) * s * kMinutesPerDegree);
}
