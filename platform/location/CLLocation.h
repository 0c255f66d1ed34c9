#pragma once

#include <string>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/Ref.h"

struct CLLocationCoordinate2D {
    double latitude = 0;   // degrees, north positive
    double longitude = 0;  // degrees, east positive
};

inline CLLocationCoordinate2D CLLocationCoordinate2DMake(double latitude, double longitude)
{
    return {latitude, longitude};
}

// Asked of the location service: the best it can do, and every fix however
// little it moved.
inline constexpr double kCLLocationAccuracyBest = -1;
inline constexpr double kCLDistanceFilterNone = -1;

// One position fix. A negative accuracy means that part is not valid; a
// negative speed or course means the fix carries none.
class CLLocation : public NSObject {
public:
    static Ref<CLLocation> locationWithCoordinate(CLLocationCoordinate2D coordinate, double altitude,
                                                  double horizontalAccuracy, double verticalAccuracy, double course,
                                                  double speed, double timestamp);

    CLLocationCoordinate2D coordinate() const noexcept { return coordinate_; }
    double altitude() const noexcept { return altitude_; }
    double horizontalAccuracy() const noexcept { return horizontalAccuracy_; }
    double verticalAccuracy() const noexcept { return verticalAccuracy_; }
    double course() const noexcept { return course_; }
    double speed() const noexcept { return speed_; }
    // Seconds since 1970.
    double timestampSeconds() const noexcept { return timestamp_; }
    Ref<NSDate> timestamp() const;

    // Metres along the great circle on a sphere of the Earth's mean radius.
    double distanceFromLocation(const CLLocation* other) const;

    std::string description() const override;

private:
    CLLocation(CLLocationCoordinate2D coordinate, double altitude, double horizontalAccuracy, double verticalAccuracy,
               double course, double speed, double timestamp);

    const CLLocationCoordinate2D coordinate_;
    const double altitude_, horizontalAccuracy_, verticalAccuracy_, course_, speed_, timestamp_;
};
