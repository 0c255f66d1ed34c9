// The pictures of the engine gauges: warning lights, corner bar frames, tank
// bar frames, the tachometer and the manifold and fuel-flow dial with their
// needles, and the panels' logos, drawn with the platform's drawing calls.
// The dials take their ticks from the same scales the gauges turn their
// needles and sweep their sectors by (GaugeScales).
#pragma once

#include <string>
#include <vector>

#include "platform/graphics/CGContext.h"

class GaugeArtwork {
public:
    struct Picture {
        const char* name;
        CGSize size;  // points
        void (*draw)(CGContextRef);  // in points from the top-left corner, y down
    };
    // Every picture, in the order they are written.
    static const std::vector<Picture>& pictures();

    // The tachometer face's and the dial's sizes: the panels' central gauges
    // (0.8 and 0.9 of the 380-point panel height).
    static constexpr double kRPMFace = 304, kManFFFace = 342;
};
