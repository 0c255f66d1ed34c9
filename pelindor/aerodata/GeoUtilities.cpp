#include "pelindor/aerodata/GeoUtilities.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "pelindor/aerodata/CoordinatesManager.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"
#include "qlx/document/BaseUserDefaults.h"

namespace {

constexpr double kDegree = M_PI / 180.0;

BaseString kUnitsKey("units"_lit);
BaseString kHeightUnitKey("heightUnit"_lit);
BaseString kCoordinateModeKey("coordinateMode"_lit);
BaseString* const kObservedKeys[] = {&kUnitsKey, &kHeightUnitKey, &kCoordinateModeKey};

}  // namespace

GeoUtilities* GeoUtilities::sharedInstance()
{
    static std::atomic<GeoUtilities*> shared {nullptr};
    return createSingleton(shared, &GeoUtilities::createShared);
}

GeoUtilities* GeoUtilities::createShared()
{
    return new GeoUtilities();
}

GeoUtilities::GeoUtilities(BaseUserDefaults* store, CoordinatesManager* coordinatesManager)
    : coordinatesManager_(coordinatesManager ? coordinatesManager : CoordinatesManager::sharedManager())
    , store_(store ? store : BaseUserDefaults::standardUserDefaults(1))
{
    BaseObject::retain(coordinatesManager_);
    BaseObject::retain(store_);
    readUnits();
    for (BaseString* key : kObservedKeys)
        store_->addObserver(this, key);
}

GeoUtilities::~GeoUtilities()
{
    BaseObject::release(speedUnitText_);
    BaseObject::release(heightUnitText_);
    BaseObject::release(distanceUnitText_);
    BaseObject::release(coordinatesManager_);
    BaseObject::release(store_);
}

const char* GeoUtilities::className() const
{
    return "GeoUtilities";
}

void GeoUtilities::didChangeValueForKey(BaseString* key, BaseObject*, int, BaseObject*)
{
    for (BaseString* observed : kObservedKeys) {
        if (BaseObject::areEqual(key, observed)) {
            readUnits();
            return;
        }
    }
}

void GeoUtilities::readUnits()
{
    BaseAutoreleasePool pool;
    const char* speed = "kts";
    const char* distance = "nm";
    switch (store_->integerForKey(&kUnitsKey)) {
    case 2:
        speedFactor_ = 3.6;
        metersPerDistanceUnit_ = 1000;
        speed = "km/h";
        distance = "km";
        break;
    case 1:
        speedFactor_ = 2.2369363;
        metersPerDistanceUnit_ = 1609.344;
        speed = "mph";
        distance = "sm";
        break;
    default:
        speedFactor_ = 1.9438445;
        metersPerDistanceUnit_ = 1852;
        break;
    }
    const bool metres = store_->integerForKey(&kHeightUnitKey) == 1;
    heightFactor_ = metres ? 1.0 : 3.2808399;
    BaseObject::setRetained(speedUnitText_, BaseString::stringWithCString(speed));
    BaseObject::setRetained(distanceUnitText_, BaseString::stringWithCString(distance));
    BaseObject::setRetained(heightUnitText_, BaseString::stringWithCString(metres ? "m" : "ft"));
    coordinateMode_ = store_->integerForKey(&kCoordinateModeKey);
}

BaseString* GeoUtilities::formattedDistance(double metres, int withUnit) const
{
    if (metres < 0)
        return BaseString::fromLiteral("n/a");
    const double value = metres / metersPerDistanceUnit_;
    return withUnit == 1 ? BaseString::stringWithFormat("%.01f %S", value, distanceUnitText_)
                         : BaseString::stringWithFormat("%.01f", value);
}

BaseString* GeoUtilities::formattedHeight(double metres, int withUnit) const
{
    const double value = metres * heightFactor_;
    return withUnit == 1 ? BaseString::stringWithFormat("%.00f %S", value, heightUnitText_)
                         : BaseString::stringWithFormat("%.00f", value);
}

double GeoUtilities::distanceBetween(double lat1, double lon1, double lat2, double lon2)
{
    const double phi1 = lat1 * kDegree, phi2 = lat2 * kDegree;
    const double sinPhi = std::sin((phi1 - phi2) / 2);
    const double sinLambda = std::sin((lon1 - lon2) * kDegree / 2);
    const double h = sinPhi * sinPhi + std::cos(phi1) * std::cos(phi2) * sinLambda * sinLambda;
    // Near the antipodes rounding takes h a unit in the last place past 1; the
    // square root rounds that back to 1 today, the clamp keeps asin defined
    // whatever the platform's rounding.
    return 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

double GeoUtilities::bearingBetween(double lat1, double lon1, double lat2, double lon2)
{
    const double phi1 = lat1 * kDegree, phi2 = lat2 * kDegree;
    const double dLambda = (lon2 - lon1) * kDegree;
    const double theta = std::atan2(std::sin(dLambda) * std::cos(phi2),
        std::cos(phi1) * std::sin(phi2) - std::sin(phi1) * std::cos(phi2) * std::cos(dLambda));
    return std::fmod(theta / kDegree + 360, 360);
}

BasePoint GeoUtilities::intermediatePoint(double lon1, double lat1, double lon2, double lat2, double f)
{
    const double phi1 = lat1 * kDegree, phi2 = lat2 * kDegree;
    const double lambda1 = lon1 * kDegree, lambda2 = lon2 * kDegree;
    const double cosDelta =
        std::sin(phi1) * std::sin(phi2) + std::cos(phi1) * std::cos(phi2) * std::cos(lambda1 - lambda2);
    // Rounding can put the cosine of an arc of no length just past 1.
    const double delta = std::acos(std::clamp(cosDelta, -1.0, 1.0));
    const double sinDelta = std::sin(delta);
    // As the arc shrinks to nothing the weights tend to 1 − f and f: a
    // zero-length leg gives its point back instead of 0 / 0.
    const double a = sinDelta == 0 ? 1 - f : std::sin((1 - f) * delta) / sinDelta;
    const double b = sinDelta == 0 ? f : std::sin(f * delta) / sinDelta;
    const double x = a * std::cos(phi1) * std::cos(lambda1) + b * std::cos(phi2) * std::cos(lambda2);
    const double y = a * std::cos(phi1) * std::sin(lambda1) + b * std::cos(phi2) * std::sin(lambda2);
    const double z = a * std::sin(phi1) + b * std::sin(phi2);
    return {std::atan2(y, x) / kDegree, std::atan2(z, std::hypot(x, y)) / kDegree};
}

BasePoint GeoUtilities::destinationPoint(double distance, double bearing, double lon, double lat)
{
    const double phi1 = lat * kDegree, lambda1 = lon * kDegree, beta = bearing * kDegree;
    const double sinPhi1 = std::sin(phi1);
    // The meridian radius of curvature at the start (e² of WGS 84).
    const double radius = 6330135.601977064 / std::pow(1 - 0.006694384761408399 * sinPhi1 * sinPhi1, 1.5);
    const double delta = distance / radius;
    const double colatitude1 = M_PI / 2 - phi1;
    const double colatitude2 = std::acos(std::cos(delta) * std::cos(colatitude1)
        + std::sin(delta) * std::sin(colatitude1) * std::cos(-beta));
    const double phi2 = M_PI / 2 - colatitude2;
    // The longitude step of the spherical triangle, in the form that holds
    // for any arc (the start's colatitude is not its divisor).
    const double dLambda = std::atan2(std::sin(beta) * std::sin(delta) * std::cos(phi1),
        std::cos(delta) - sinPhi1 * std::sin(phi2));
    // At a pole the longitude has no meaning.
    const double lambda2 = std::fabs(std::cos(phi1)) < 1e-15 ? NAN : lambda1 + dLambda;
    return {lambda2 / kDegree, phi2 / kDegree};
}

double GeoUtilities::angleDifference(double a, double b)
{
    const double c = std::fabs(a - b);
    return c <= 180 ? c : 360 - c;
}

BasePoint GeoUtilities::projectToView(BasePoint point, double scale, BasePoint reference, BasePoint origin)
{
    return {origin.x + (point.x - reference.x) * scale * std::cos(reference.y * kDegree) * 60,
        origin.y + (point.y - reference.y) * scale * 60};
}

BaseString* GeoUtilities::formatHoursMinutes(int seconds)
{
    if (seconds < 1)
        return BaseString::fromLiteral("-:-");
    return BaseString::stringWithFormat("%02i:%02i", seconds / 3600, seconds % 3600 / 60);
}
