#include "platform/location/CLLocation.h"

#include <cmath>
#include <cstdio>
#include <numbers>

CLLocation::CLLocation(CLLocationCoordinate2D coordinate, double altitude, double horizontalAccuracy,
                       double verticalAccuracy, double course, double speed, double timestamp)
    : coordinate_(coordinate),
      altitude_(altitude),
      horizontalAccuracy_(horizontalAccuracy),
      verticalAccuracy_(verticalAccuracy),
      course_(course),
      speed_(speed),
      timestamp_(timestamp)
{
}

Ref<CLLocation> CLLocation::locationWithCoordinate(CLLocationCoordinate2D coordinate, double altitude,
                                                   double horizontalAccuracy, double verticalAccuracy, double course,
                                                   double speed, double timestamp)
{
    return Ref<CLLocation>(
        new CLLocation(coordinate, altitude, horizontalAccuracy, verticalAccuracy, course, speed, timestamp));
}

Ref<NSDate> CLLocation::timestamp() const
{
    return NSDate::dateWithTimeIntervalSince1970(timestamp_);
}

double CLLocation::distanceFromLocation(const CLLocation* other) const
{
    constexpr double kRadius = 6371009;
    constexpr double kRadian = std::numbers::pi / 180;
    const double lat1 = coordinate_.latitude * kRadian, lat2 = other->coordinate_.latitude * kRadian;
    const double dLat = lat2 - lat1, dLon = (other->coordinate_.longitude - coordinate_.longitude) * kRadian;
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(lat1) * std::cos(lat2) * std::sin(dLon / 2) * std::sin(dLon / 2);
    return 2 * kRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

std::string CLLocation::description() const
{
    char text[160];
    std::snprintf(text, sizeof text, "<%+.8f,%+.8f> +/- %.2fm (speed %.2f mps / course %.2f) @ %s",
                  coordinate_.latitude, coordinate_.longitude, horizontalAccuracy_, speed_, course_,
                  timestamp()->description().c_str());
    return text;
}
