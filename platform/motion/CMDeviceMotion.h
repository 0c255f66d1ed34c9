/*
 * Wraps one rotation rate as device motion. The object keeps the rate it was built with while the
 * device moves on.
 */
#pragma once

#include "platform/foundation/NSObject.h"
#include "platform/motion/CMMotionTypes.h"

// The newest device-motion sample: the rotation rate.
class CMDeviceMotion : public NSObject {
public:
    explicit CMDeviceMotion(CMRotationRate rotationRate) : rotationRate_(rotationRate) {}
    CMRotationRate rotationRate() const noexcept { return rotationRate_; }

private:
    const CMRotationRate rotationRate_;
};
