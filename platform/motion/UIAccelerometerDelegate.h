#pragma once

class UIAccelerometer;
class UIAcceleration;

// Hears the shared accelerometer's samples on the main thread.
class UIAccelerometerDelegate {
public:
    virtual ~UIAccelerometerDelegate() = default;
    virtual void accelerometer_didAccelerate(UIAccelerometer* accelerometer, UIAcceleration* acceleration) = 0;
};
