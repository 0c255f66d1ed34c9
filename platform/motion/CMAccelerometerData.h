/*
 * Wraps one acceleration reading in an object. The value is fixed at construction, so a newer
 * reading needs a new object.
 */
#pragma once

#include "platform/foundation/NSObject.h"
#include "platform/motion/CMMotionTypes.h"

// The newest accelerometer sample.
class CMAccelerometerData : public NSObject {
public:
    explicit CMAccelerometerData(CMAcceleration acceleration) : acceleration_(acceleration) {}
    CMAcceleration acceleration() const noexcept { return acceleration_; }

private:
    const CMAcceleration acceleration_;
};
