#pragma once

#include "platform/foundation/NSObject.h"

// Accelerations in g along the device's axes (x right, y up the screen, z out
// of the screen); lying face up at rest the device reads (0, 0, −1).
struct CMAcceleration {
    double x = 0, y = 0, z = 0;
};

// Rotation rates about the device's axes, radians per second.
struct CMRotationRate {
    double x = 0, y = 0, z = 0;
};
