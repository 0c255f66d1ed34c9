#pragma once

#include <memory>

#include "platform/motion/MotionScript.h"

// What the device's motion sensors feel, for every motion manager and the
// shared accelerometer: a script played from the moment it is set, at its
// pace times the time factor, on the installed PlatformClock. Tests set it;
// otherwise it comes from the environment, once:
//     PELINDOR_MOTION_SCRIPT      the script's file
//     PELINDOR_SENSOR_TIME_FACTOR how many times faster than written it plays (1)
// Without a script the device lies still.
class MotionSource {
public:
    static void setScript(std::shared_ptr<const MotionScript> script, double timeFactor = 1);
    // The sample in force now.
    static MotionScript::Sample currentSample();
};
