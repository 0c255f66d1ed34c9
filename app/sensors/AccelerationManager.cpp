#include "app/sensors/AccelerationManager.h"

#include <cmath>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/motion/UIAcceleration.h"

AccelerationManager* AccelerationManager::sharedManager()
{
    static AccelerationManager* const shared = keptForever(new AccelerationManager());
    return shared;
}

AccelerationManager::AccelerationManager()
{
    const Ref<NSObject> stored =
        NSUserDefaults::standardUserDefaults()->objectForKey(NSString::stringWithUTF8String(kCalibrationKey).get());
    if (const auto* number = dynamic_cast<const NSNumber*>(stored.get()))
        calibrationOffset_ = static_cast<float>(number->doubleValue());
}

AccelerationManager::~AccelerationManager()
{
    enable(false);
}

void AccelerationManager::enable(bool flag)
{
    UIAccelerometer* accelerometer = UIAccelerometer::sharedAccelerometer();
    if (flag) {
        accelerometer->setUpdateInterval(kUpdateInterval);
        accelerometer->setDelegate(this);
    } else if (accelerometer->delegate() == this) {
        accelerometer->setDelegate(nullptr);
    }
}

void AccelerationManager::accelerometer_didAccelerate(UIAccelerometer*, UIAcceleration* acceleration)
{
    raw_accelerationX_ = acceleration->x();
    accelerationX_ = 0.1 * (raw_accelerationX_ + calibrationOffset_) + 0.9 * accelerationX_;
    postUpdate();
}

void AccelerationManager::calibrate()
{
    calibrationOffset_ = static_cast<float>(-raw_accelerationX_);
    NSUserDefaults::standardUserDefaults()->setObject(NSNumber::numberWithDouble(calibrationOffset_),
                                                      NSString::stringWithUTF8String(kCalibrationKey));
}

float AccelerationManager::calibratedAngleFromAngle(float angle) const
{
    return static_cast<float>(angle + calibrationOffset_);
}

void AccelerationManager::updateToInclinationInRadians(float angle)
{
    rotation_ = static_cast<float>(angle * -180 / M_PI);
    postUpdate();
}

void AccelerationManager::postUpdate()
{
    NSNotificationCenter::defaultCenter()->postNotificationName(NSString::stringWithUTF8String(kAccelerationUpdate),
                                                                Ref<NSObject>(this), nullptr);
}
