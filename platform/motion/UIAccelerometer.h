#pragma once

#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/Ref.h"
#include "platform/motion/UIAcceleration.h"
#include "platform/motion/UIAccelerometerDelegate.h"

// The one accelerometer of the device with a delegate: while a delegate is
// set, it hears a sample every update interval on the main run loop. Samples
// come from the MotionSource. Use it from the main thread.
class UIAccelerometer : public NSObject {
public:
    static UIAccelerometer* sharedAccelerometer();

    double updateInterval() const noexcept { return updateInterval_; }
    void setUpdateInterval(double seconds);
    UIAccelerometerDelegate* delegate() const noexcept { return delegate_; }
    // Not retained; nil ends the samples.
    void setDelegate(UIAccelerometerDelegate* delegate);

private:
    UIAccelerometer() = default;
    void restart();
    void sample();

    double updateInterval_ = 0.1;
    UIAccelerometerDelegate* delegate_ = nullptr;
    Ref<NSTimer> timer_;
};
