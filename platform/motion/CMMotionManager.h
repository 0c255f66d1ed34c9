#pragma once

#include <atomic>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/Ref.h"
#include "platform/motion/CMAccelerometerData.h"
#include "platform/motion/CMDeviceMotion.h"
#include "platform/motion/CMGyroData.h"

// The client of the motion sensors, read by polling: each sensor's newest
// sample while its updates run, nil otherwise (callers read nil as zeros).
// Samples come from the MotionSource. Which sensors the device has is a
// device fact, set by configuration or tests (all of them by default).
class CMMotionManager : public NSObject {
public:
    static void setDeviceSensors(bool hasGyro, bool hasMagnetometer);

    bool isAccelerometerAvailable() const noexcept { return true; }
    bool isGyroAvailable() const noexcept;
    bool isDeviceMotionAvailable() const noexcept { return isGyroAvailable(); }
    bool isMagnetometerAvailable() const noexcept;

    double accelerometerUpdateInterval() const noexcept { return accelerometerInterval_; }
    void setAccelerometerUpdateInterval(double seconds) noexcept { accelerometerInterval_ = seconds; }
    double gyroUpdateInterval() const noexcept { return gyroInterval_; }
    void setGyroUpdateInterval(double seconds) noexcept { gyroInterval_ = seconds; }
    double deviceMotionUpdateInterval() const noexcept { return deviceMotionInterval_; }
    void setDeviceMotionUpdateInterval(double seconds) noexcept { deviceMotionInterval_ = seconds; }
    double magnetometerUpdateInterval() const noexcept { return magnetometerInterval_; }
    void setMagnetometerUpdateInterval(double seconds) noexcept { magnetometerInterval_ = seconds; }

    // A sensor the device lacks does not start.
    void startAccelerometerUpdates() noexcept { accelerometerActive_ = true; }
    void stopAccelerometerUpdates() noexcept { accelerometerActive_ = false; }
    void startGyroUpdates() noexcept { gyroActive_ = isGyroAvailable(); }
    void stopGyroUpdates() noexcept { gyroActive_ = false; }
    void startDeviceMotionUpdates() noexcept { deviceMotionActive_ = isDeviceMotionAvailable(); }
    void stopDeviceMotionUpdates() noexcept { deviceMotionActive_ = false; }
    void startMagnetometerUpdates() noexcept { magnetometerActive_ = isMagnetometerAvailable(); }
    void stopMagnetometerUpdates() noexcept { magnetometerActive_ = false; }

    bool isAccelerometerActive() const noexcept { return accelerometerActive_; }
    bool isGyroActive() const noexcept { return gyroActive_; }
    bool isDeviceMotionActive() const noexcept { return deviceMotionActive_; }
    bool isMagnetometerActive() const noexcept { return magnetometerActive_; }

    // Any thread.
    Ref<CMAccelerometerData> accelerometerData() const;
    Ref<CMGyroData> gyroData() const;
    Ref<CMDeviceMotion> deviceMotion() const;

private:
    std::atomic<double> accelerometerInterval_{0.01}, gyroInterval_{0.01}, deviceMotionInterval_{0.01},
        magnetometerInterval_{0.01};
    std::atomic<bool> accelerometerActive_{false}, gyroActive_{false}, deviceMotionActive_{false},
        magnetometerActive_{false};
};
