#include "platform/motion/UIAccelerometer.h"

#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/PlatformClock.h"
#include "platform/motion/MotionSource.h"

UIAccelerometer* UIAccelerometer::sharedAccelerometer()
{
    static UIAccelerometer* const shared = keptForever(new UIAccelerometer());
    return shared;
}

void UIAccelerometer::setUpdateInterval(double seconds)
{
    updateInterval_ = seconds;
    restart();
}

void UIAccelerometer::setDelegate(UIAccelerometerDelegate* delegate)
{
    delegate_ = delegate;
    restart();
}

void UIAccelerometer::restart()
{
    if (timer_) {
        timer_->invalidate();
        timer_.reset();
    }
    if (!delegate_)
        return;
    timer_ = NSTimer::timerWithTimeInterval(updateInterval_, true, [this](NSTimer*) { sample(); });
    NSRunLoop::mainRunLoop()->addTimer(timer_);
}

void UIAccelerometer::sample()
{
    if (!delegate_)
        return;
    const CMAcceleration a = MotionSource::currentSample().acceleration;
    const Ref<UIAcceleration> acceleration =
        makeRef<UIAcceleration>(a.x, a.y, a.z, PlatformClock::current().monotonicSeconds());
    delegate_->accelerometer_didAccelerate(this, acceleration.get());
}
