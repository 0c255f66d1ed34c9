#pragma once

#include "platform/foundation/NSObject.h"
#include "platform/motion/UIAccelerometer.h"
#include "platform/motion/UIAccelerometerDelegate.h"

// The lateral acceleration of the device for the slip ball: the shared
// accelerometer's x reading, fifteen times a second while enabled, plus the
// calibration offset, through a first-order low-pass (weight 0.1 for each new
// sample). Each sample posts "AccelerationUpdate" in the platform centre with
// the manager as object. The offset is the user's: set by `calibrate` with
// the device lying flat, kept in the user defaults under
// "slipballCalibration". Use it from the main thread.
class AccelerationManager : public NSObject, public UIAccelerometerDelegate {
public:
    static constexpr const char* kAccelerationUpdate = "AccelerationUpdate";
    static constexpr const char* kCalibrationKey = "slipballCalibration";
    static constexpr double kUpdateInterval = 1.0 / 15;

    static AccelerationManager* sharedManager();

    // Reads the calibration offset from the user defaults (0 when missing).
    AccelerationManager();
    ~AccelerationManager() override;

    // On: the shared accelerometer samples every 1/15 s for this manager.
    // Off: it stops (the interval stays); the filtered value keeps its last value.
    void enable(bool flag);
    void accelerometer_didAccelerate(UIAccelerometer* accelerometer, UIAcceleration* acceleration) override;

    // The present raw reading becomes the centre; stored as a float.
    void calibrate();

    double raw_accelerationX() const noexcept { return raw_accelerationX_; }
    double accelerationX() const noexcept { return accelerationX_; }
    // Not measured.
    double accelerationY() const noexcept { return 0; }
    double accelerationZ() const noexcept { return 0; }
    double calibrationOffset() const noexcept { return calibrationOffset_; }

    float calibratedAngleFromAngle(float angle) const;
    // A display rotation in degrees from an inclination; posts "AccelerationUpdate".
    void updateToInclinationInRadians(float angle);
    double rotation() const noexcept { return rotation_; }

private:
    void postUpdate();

    double raw_accelerationX_ = 0;
    double accelerationX_ = 0;
    double calibrationOffset_ = 0;
    double rotation_ = 0;
};
