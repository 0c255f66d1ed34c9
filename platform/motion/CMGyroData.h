/*
 * Wraps one rotation rate as gyroscope data, constant for the object's life, so it can be kept for
 * comparison.
 */
#pragma once

#include "platform/foundation/NSObject.h"
#include "platform/motion/CMMotionTypes.h"

// The newest gyroscope sample.
class CMGyroData : public NSObject {
public:
    explicit CMGyroData(CMRotationRate rotationRate) : rotationRate_(rotationRate) {}
    CMRotationRate rotationRate() const noexcept { return rotationRate_; }

private:
    const CMRotationRate rotationRate_;
};
