#include "app/navplan/NavPlanEditor.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "app/aerodata/MagneticDeclination.h"
#include "app/aircraft/Aircraft.h"
#include "app/navplan/NavPlanRecord.h"
#include "app/navplan/NavplansController.h"
#include "app/sensors/SensorsGeodesy.h"
#include "app/common/Units.h"
#include "pelindor/aerodata/GeoUtilities.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSStringFromText.h"
#include "qlx/localisation/BaseLocalizationManager.h"

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr char kMapModeKey[] = "mapMode";

double coordinate(const NSDictionary* record, const char* key) { return NavPlanRecord::doubleValue(record, key, 0); }

// A plan's number read as a whole number, as every computation reads the
// wind: truncated, and held within the integers (not a number reads as 0).
int wholeNumber(const NSDictionary* plan, const char* key)
{
    const double value = NavPlanRecord::doubleValue(plan, key, 0);
    if (std::isnan(value))
        return 0;
    return static_cast<int>(std::clamp(value, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

int windSpeedOf(const NSDictionary* plan) { return wholeNumber(plan, NavPlanRecord::kWindSpeedKey); }

int windFromOf(const NSDictionary* plan) { return wholeNumber(plan, NavPlanRecord::kWindFromKey); }

// Speeds beyond any aircraft's are held here, so that their whole numbers stay representable.
constexpr double kFastestSpeed = 1e9;

// The time of the leg from record k - 1 to record k.
int legTime(const NSArray* legs, std::size_t k, double speed, int windSpeed, int windFrom, bool isMagnetic)
{
    int time, distance, course, heading;
    NavPlanEditor::calcEte(&time, &distance, &course, &heading, NavPlanRecord::recordAtIndex(legs, k).get(),
                           NavPlanRecord::recordAtIndex(legs, k - 1).get(), speed, windSpeed, windFrom, isMagnetic);
    return time;
}

double legDistance(const NSArray* legs, std::size_t k)
{
    Ref<NSDictionary> from = NavPlanRecord::recordAtIndex(legs, k - 1), to = NavPlanRecord::recordAtIndex(legs, k);
    return GeoUtilities::distanceBetween(coordinate(from.get(), NavPlanRecord::kLatitudeKey),
                                         coordinate(from.get(), NavPlanRecord::kLongitudeKey),
                                         coordinate(to.get(), NavPlanRecord::kLatitudeKey),
                                         coordinate(to.get(), NavPlanRecord::kLongitudeKey));
}

// One wrap into [0, 360), as the displays expect.
template <class T>
T wrapOnce(T angle)
{
    if (angle < 0)
        return angle + 360;
    if (angle >= 360)
        return angle - 360;
    return angle;
}

}  // namespace

NavPlanEditor::LegFigures NavPlanEditor::legFigures(double distance, float trueCourse, double speed, int windSpeed,
                                                    int windFrom, bool isMagnetic, float declination)
{
    // Not a number, and an endless speed, count as no airspeed.
    const bool hasSpeed = speed > 0 && std::isfinite(speed);
    speed = hasSpeed ? std::fmin(speed, kFastestSpeed) : speed;
    long divisor = hasSpeed ? static_cast<long>(speed) : 0;
    long correction = 0;
    if (windSpeed > 0 && hasSpeed) {
        const double theta = windFrom * kRadiansPerDegree - trueCourse * kRadiansPerDegree;
        const double x = (windSpeed / speed) * std::sin(theta);
        if (std::fabs(x) <= 1) {
            const double groundSpeed = std::sqrt(1 - x * x) * speed - windSpeed * std::cos(theta);
            if (groundSpeed >= 0) {
                correction = std::lround(std::asin(x) * kDegreesPerRadian);
                divisor = std::lround(groundSpeed);
            }
        }
    }
    float course = trueCourse;
    if (isMagnetic)
        course = wrapOnce(course - (std::isnan(declination) ? 0.0f : declination));
    LegFigures figures;
    figures.heading = wrapOnce(static_cast<int>(correction + course));
    figures.course = static_cast<int>(course);
    figures.distance = static_cast<int>(distance);
    // A divisor of 0 (a crawl, or a ground speed under half a metre per second)
    // has no finite time: reported as none rather than divided by.
    figures.time = hasSpeed && divisor > 0 ? static_cast<int>(distance / static_cast<double>(divisor)) : -1;
    return figures;
}

void NavPlanEditor::calcEte(int* time, int* distance, int* track, int* heading, const NSDictionary* waypoint,
                            const NSDictionary* previousWaypoint, double speed, int windSpeed, int windFrom,
                            bool isMagnetic)
{
    const double fromLat = coordinate(previousWaypoint, NavPlanRecord::kLatitudeKey);
    const double fromLon = coordinate(previousWaypoint, NavPlanRecord::kLongitudeKey);
    const double toLat = coordinate(waypoint, NavPlanRecord::kLatitudeKey);
    const double toLon = coordinate(waypoint, NavPlanRecord::kLongitudeKey);
    const double legDistance = GeoUtilities::distanceBetween(fromLat, fromLon, toLat, toLon);
    // The course from the two points in single precision.
    const auto trueCourse = static_cast<float>(GeoUtilities::bearingBetween(
        static_cast<float>(fromLat), static_cast<float>(fromLon), static_cast<float>(toLat), static_cast<float>(toLon)));
    float declination = 0;
    if (isMagnetic)
        declination = static_cast<float>(MagneticDeclination::sharedDeclination()->declinationAtLon(fromLon, fromLat));
    LegFigures figures = legFigures(legDistance, trueCourse, speed, windSpeed, windFrom, isMagnetic, declination);
    *time = figures.time;
    *distance = figures.distance;
    *track = figures.course;
    *heading = figures.heading;
}

std::string NavPlanEditor::legsValueForLegs(const NSArray* legs)
{
    const std::size_t count = legs ? legs->count() : 0;
    return std::to_string(count > 0 ? count - 1 : 0);
}

double NavPlanEditor::distanceInMetersForLegs(const NSArray* legs)
{
    double total = 0;
    for (std::size_t k = 1; legs && k < legs->count(); ++k)
        total += legDistance(legs, k);
    return total;
}

std::string NavPlanEditor::distanceForLegs(const NSArray* legs)
{
    // The sensors' own text, in the units the sensors hub reads, without
    // starting the hub for a plan's figures.
    const Units& settings = Units::sharedUnits();
    return SensorsGeodesy::formattedDistance(distanceInMetersForLegs(legs), settings.distanceFactor(),
                                             settings.distanceUnit());
}

int NavPlanEditor::eteSecondsForLegs(const NSArray* legs, const NSDictionary* navPlan)
{
    if (!legs || legs->count() < 2)
        return -1;
    Ref<Aircraft> aircraft = Aircraft::getDefaultAircraft();
    Ref<NSNumber> cruise = aircraft ? aircraft->cruiseSpeedInMps() : nullptr;
    const double speed = cruise ? cruise->doubleValue() : 0;
    if (!(speed > 0))
        return -1;
    const int windSpeed = windSpeedOf(navPlan), windFrom = windFromOf(navPlan);
    int total = 0;
    for (std::size_t k = 1; k < legs->count(); ++k) {
        const int time = legTime(legs, k, speed, windSpeed, windFrom, false);
        if (time < 0)
            return -1;
        total += time;
    }
    return total;
}

std::string NavPlanEditor::formatETEForSeconds(int seconds)
{
    if (seconds < 0)
        return "-:--";
    char text[32];
    std::snprintf(text, sizeof text, "%i:%02i", seconds / 60, seconds % 60);
    return text;
}

std::string NavPlanEditor::eteValueForLegs(const NSArray* legs, const NSDictionary* navPlan)
{
    return formatETEForSeconds(eteSecondsForLegs(legs, navPlan));
}

std::string NavPlanEditor::fuelFlowValueForLegs(const NSArray* legs, const NSDictionary* navPlan)
{
    Ref<Aircraft> aircraft = Aircraft::getDefaultAircraft();
    Ref<NSString> fuel = aircraft ? aircraft->fuelConsumptionInfoForTime(eteSecondsForLegs(legs, navPlan)) : nullptr;
    return fuel ? fuel->text() : localizedNSString(nsString("kNA").get())->text();
}

double NavPlanEditor::accumulatedTimeForLegAtIndex(long index) const
{
    const double cruise = NavPlanRecord::doubleValue(navigationPlan().get(), NavPlanRecord::kCruiseSpeedKey, 0);
    if (!(cruise >= 1) || index <= 0)
        return 0;
    const auto speed = static_cast<double>(static_cast<long>(std::fmin(cruise, kFastestSpeed)));
    const bool isMagnetic = Units::sharedUnits().integerForKey(kMapModeKey) == 0;
    const int windSpeed = windSpeedOf(navigationPlan().get()), windFrom = windFromOf(navigationPlan().get());
    Ref<NSArray> legs = NavPlanRecord::legs(navigationPlan().get());
    double total = 0;
    for (long k = 1; k <= index; ++k) {
        const int time = legTime(legs.get(), static_cast<std::size_t>(k), speed, windSpeed, windFrom, isMagnetic);
        if (time < 0)
            return -1;
        total += time;
    }
    return total;
}

double NavPlanEditor::accumulatedDistanceForLegAtIndex(long index) const
{
    if (index < 1)
        return 0;
    Ref<NSArray> legs = NavPlanRecord::legs(navigationPlan().get());
    double total = 0;
    for (long k = 1; k <= index; ++k)
        total += static_cast<int>(legDistance(legs.get(), static_cast<std::size_t>(k)));
    return total;
}

void NavPlanEditor::setWaypoint(const NSDictionary* waypoint)
{
    Ref<NSMutableArray> legs(dynamic_cast<NSMutableArray*>(NavPlanRecord::legs(navigationPlan().get()).get()));
    if (legs && waypoint)
        legs->addObject(NavPlanRecord::mutableCopyWithout(waypoint, NavPlanRecord::kSymbolKey));
}

Ref<NSString> NavPlanEditor::savePath()
{
    const Ref<NSMutableDictionary>& plan = navigationPlan();
    Ref<NSString> name = NavPlanRecord::string(plan.get(), NavPlanRecord::kSaveNameKey);
    if (!name) {
        name = NavplansController::freshSaveName();
        plan->setObject(name, nsString(NavPlanRecord::kSaveNameKey));
    }
    setSaveName(name);
    return NavplansController::savePath()->stringByAppendingPathComponent((name->text() + ".nav").c_str());
}

bool NavPlanEditor::save()
{
    Ref<NSString> path = savePath();
    Ref<NSArray> legs = NavPlanRecord::legs(navigationPlan().get());
    Ref<NSString> symbol = nsString(NavPlanRecord::kSymbolKey);
    for (std::size_t i = 0; legs && i < legs->count(); ++i)
        if (auto* record = dynamic_cast<NSMutableDictionary*>(legs->objectAtIndex(i).get()))
            record->removeObjectForKey(symbol.get());
    const bool written = NavplansController::writePlan(navigationPlan().get(), path.get());
    NavplansController::sharedController()->loadNavPlans();
    return written;
}
