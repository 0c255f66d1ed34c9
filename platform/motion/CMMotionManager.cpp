/*
 * Tells which sensors the device has and builds readings on request. A reading copies
 * MotionSource's sample at the moment of the call, so two calls may differ; gyroscope data and
 * device motion carry the same rotation rate.
 */
#include "platform/motion/CMMotionManager.h"

#include "platform/motion/MotionSource.h"

namespace {

// Shared by all managers of the process.
std::atomic<bool> deviceHasGyro{true};
std::atomic<bool> deviceHasMagnetometer{true};

}  // namespace

// Takes effect at the next start; updates already running keep running.
void CMMotionManager::setDeviceSensors(bool hasGyro, bool hasMagnetometer)
{
    deviceHasGyro = hasGyro;
    deviceHasMagnetometer = hasMagnetometer;
}

bool CMMotionManager::isGyroAvailable() const noexcept
{
    return deviceHasGyro;
}

bool CMMotionManager::isMagnetometerAvailable() const noexcept
{
    return deviceHasMagnetometer;
}

Ref<CMAccelerometerData> CMMotionManager::accelerometerData() const
{
    if (!accelerometerActive_)
        return nullptr;
    return makeRef<CMAccelerometerData>(MotionSource::currentSample().acceleration);
}

Ref<CMGyroData> CMMotionManager::gyroData() const
{
    if (!gyroActive_)
        return nullptr;
    return makeRef<CMGyroData>(MotionSource::currentSample().rotationRate);
}

Ref<CMDeviceMotion> CMMotionManager::deviceMotion() const
{
    if (!deviceMotionActive_)
        return nullptr;
    return makeRef<CMDeviceMotion>(MotionSource::currentSample().rotationRate);
}
