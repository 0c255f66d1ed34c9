#include "app/navplan/ActiveNavPlan.h"

#include <cmath>

#include "app/common/SettingKeys.h"
#include "app/common/Units.h"
#include "app/navplan/NavPlanRecord.h"
#include "app/sensors/SensorsManager.h"
#include "pelindor/aircraft/AircraftInfo.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/ui/UIImage.h"
#include "qlx/localisation/BaseLocalizationManager.h"

namespace {

// Null until asked for, and again after clearRouteNavigation.
Ref<UINavigationController>& routeNavigation()
{
    static Ref<UINavigationController> shared;
    return shared;
}

}  // namespace

ActiveNavPlan* ActiveNavPlan::sharedController()
{
    static ActiveNavPlan* const shared = [] {
        auto* made = new ActiveNavPlan();
        made->retain();  // kept for the process
        made->view();    // loaded at once: it follows the fixes from the start
        return made;
    }();
    return shared;
}

ActiveNavPlan::ActiveNavPlan() : ActiveNavPlan(Ref<ActiveRoute>(ActiveRoute::sharedRoute())) {}

ActiveNavPlan::ActiveNavPlan(Ref<ActiveRoute> route, SensorsManager* sensors)
    : route_(std::move(route)), sensors_(sensors)
{
    setTitle(localizedNSString(NSString::stringWithUTF8String(kIdentifier).get()));
    tabBarItem()->setImage(UIImage::imageNamed(kTabImage));
}

UINavigationController* ActiveNavPlan::routeNavigationController()
{
    Ref<UINavigationController>& shared = routeNavigation();
    if (!shared) {
        shared = makeRef<UINavigationController>(Ref<UIViewController>(sharedController()));
        shared->navigationBar()->setBarStyle(UIBarStyleBlack);
        shared->tabBarItem()->setImage(UIImage::imageNamed(kTabImage));
    }
    return shared.get();
}

void ActiveNavPlan::clearRouteNavigation() { routeNavigation() = nullptr; }

ActiveNavPlan::~ActiveNavPlan() { stopObserving(); }

SensorsManager* ActiveNavPlan::sensors() const { return sensors_ ? sensors_ : SensorsManager::sharedManager(); }

void ActiveNavPlan::viewDidLoad()
{
    NavPlanEditor::viewDidLoad();
    currentAircraft_ = Aircraft::getDefaultAircraft();
    observe();
}

void ActiveNavPlan::viewDidUnload()
{
    stopObserving();
    figures_.clear();
    NavPlanEditor::viewDidUnload();
}

void ActiveNavPlan::observe()
{
    if (observing_)
        return;
    observing_ = true;
    NSNotificationCenter* center = NSNotificationCenter::defaultCenter();
    center->addObserver(
        this, [this](NSNotification*) { updateDisplay(); },
        NSString::stringWithUTF8String(SensorsManager::kLocationDidUpdateNotification).get(), nullptr);
    center->addObserver(
        this, [this](NSNotification*) { updateAircraft(); },
        NSString::stringWithUTF8String(AircraftInfo::kCurrentAircraftDidChangeNotification).get(), nullptr);
    center->addObserver(
        this, [this](NSNotification*) { refresh(); },
        NSString::stringWithUTF8String(SettingKeys::kUnitsChangedNotification).get(), nullptr);
}

void ActiveNavPlan::stopObserving()
{
    if (!observing_)
        return;
    observing_ = false;
    NSNotificationCenter::defaultCenter()->removeObserver(this);
}

void ActiveNavPlan::affectNavigationPlan(Ref<NSMutableDictionary> plan)
{
    currentAircraft_ = Aircraft::getDefaultAircraft();
    Ref<NSString> name = NavPlanRecord::string(plan.get(), NavPlanRecord::kSaveNameKey);
    setNavigationPlan(std::move(plan));
    setSaveName(std::move(name));
    // Flown from the end of the first leg; a single waypoint is itself the one flown to.
    const Ref<NSArray> waypoints = legs();
    currentLegIndex_ = waypoints && waypoints->count() > 1 ? 1 : 0;
    refresh();
}

void ActiveNavPlan::selectLegAtIndex(long index)
{
    currentLegIndex_ = index;
    updateDisplay();
}

void ActiveNavPlan::setEditMode(bool editMode)
{
    editMode_ = editMode;
    updateDisplay();
}

void ActiveNavPlan::refresh()
{
    magnetic_ = Units::sharedUnits().integerForKey("mapMode") == 0;
    figures_.clear();
    updateDisplay();
}

void ActiveNavPlan::updateDisplay()
{
    if (!editMode_)
        updateLegsFlightMode();
}

void ActiveNavPlan::updateLegsFlightMode()
{
    const Ref<NSArray> waypoints = legs();
    const long count = waypoints ? static_cast<long>(waypoints->count()) : 0;
    if (count < 1)
        return;
    SensorsManager* hub = sensors();
    ActiveNavPlanFigures::Aircraft aircraft;
    const auto toCurrent = [&] {
        const Ref<NSDictionary> current = NavPlanRecord::recordAtIndex(waypoints.get(), static_cast<std::size_t>(currentLegIndex_));
        const double latitude = NavPlanRecord::doubleValue(current.get(), NavPlanRecord::kLatitudeKey, 0);
        const double longitude = NavPlanRecord::doubleValue(current.get(), NavPlanRecord::kLongitudeKey, 0);
        aircraft.distanceToCurrent = hub->distanceToLat(latitude, longitude);
        aircraft.bearingToCurrent =
            magnetic_ ? hub->magneticAngleToLat(latitude, longitude) : hub->angleToLat(latitude, longitude);
    };
    if (currentLegIndex_ >= 0 && currentLegIndex_ < count) {
        toCurrent();
        // The next waypoint is flown to once this one is reached.
        if (aircraft.distanceToCurrent < kWaypointReachedDistance && currentLegIndex_ < count - 1) {
            ++currentLegIndex_;
            toCurrent();
        }
    }
    const double groundspeed = hub->groundspeed();
    aircraft.groundspeed = groundspeed >= 1 ? static_cast<int>(std::min(std::floor(groundspeed), 1e9)) : 0;

    ActiveNavPlanFigures::Flight flight;
    const Ref<NSNumber> cruise = currentAircraft_ ? currentAircraft_->cruiseSpeedInMps() : nullptr;
    flight.airspeed = cruise ? cruise->doubleValue() : 0;
    const NSDictionary* plan = navigationPlan().get();
    const auto whole = [plan](const char* key) {
        const double value = NavPlanRecord::doubleValue(plan, key, 0);
        return std::isfinite(value) ? static_cast<int>(std::clamp(value, -2e9, 2e9)) : 0;
    };
    flight.windSpeed = whole(NavPlanRecord::kWindSpeedKey);
    flight.windFrom = whole(NavPlanRecord::kWindFromKey);
    flight.magnetic = magnetic_;
    figures_.update(waypoints.get(), currentLegIndex_, aircraft, flight);
}

void ActiveNavPlan::reverseRoute()
{
    auto* waypoints = dynamic_cast<NSMutableArray*>(legs().get());
    if (!waypoints)
        return;
    std::vector<Ref<NSObject>> copy;
    for (std::size_t i = 0; i < waypoints->count(); ++i)
        copy.push_back(waypoints->objectAtIndex(i));
    waypoints->removeAllObjects();
    for (auto it = copy.rbegin(); it != copy.rend(); ++it)
        waypoints->addObject(*it);
    refresh();
}

bool ActiveNavPlan::save()
{
    if (!NavPlanEditor::save())
        return false;
    dirty_ = false;
    return true;
}

bool ActiveNavPlan::saveIfNeeded() { return !dirty_ || save(); }

void ActiveNavPlan::updateAircraft()
{
    currentAircraft_ = Aircraft::getDefaultAircraft();
    refresh();
}
