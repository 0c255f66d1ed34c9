#pragma once

#include "platform/foundation/NSObject.h"

// One sample of the shared accelerometer: g along the device's axes, and
// when it was taken (seconds on the monotonic clock).
class UIAcceleration : public NSObject {
public:
    UIAcceleration(double x, double y, double z, double timestamp) : x_(x), y_(y), z_(z), timestamp_(timestamp) {}

    double x() const noexcept { return x_; }
    double y() const noexcept { return y_; }
    double z() const noexcept { return z_; }
    double timestamp() const noexcept { return timestamp_; }

private:
    const double x_, y_, z_, timestamp_;
};
