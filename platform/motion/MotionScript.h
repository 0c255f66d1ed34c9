#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/motion/CMMotionTypes.h"

// What the motion sensors read over time: one sample per line,
//     time,ax,ay,az,gx,gy,gz
// (seconds from the start of the script, accelerations in g, rotation rates
// in rad/s). A sample holds until the next one's time; before the first and
// in an empty script the device is at rest, lying face up (1 g down, no
// rotation). An optional first line naming the columns, empty lines and lines
// starting with "#" are left out; a line with another number of fields, a
// field that is not a number or a time before the line above is passed over
// and counted with its line and reason.
class MotionScript {
public:
    struct Sample {
        double time = 0;
        CMAcceleration acceleration{0, 0, -1};
        CMRotationRate rotationRate;
    };

    static MotionScript read(std::string_view text);

    // The sample in force `seconds` after the start.
    Sample sampleAt(double seconds) const;

    std::vector<Sample> samples;
    std::size_t skipped = 0;
    std::vector<std::string> problems;  // "line 3: 6 fields instead of 7"
};
