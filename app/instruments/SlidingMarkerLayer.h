#pragma once

#include <string>

#include "app/instruments/MarkerLayer.h"

// A marker whose last two digits roll: the hundreds stand still, the tens
// scroll through a window with the figures above and below in view.
class SlidingMarkerLayer : public MarkerLayer {
public:
    static Ref<SlidingMarkerLayer> layerWithMode(int mode, double width, double height);

    // What the window shows for a value in a marker of height H.
    struct Digits {
        std::string hundreds;  // "%03.f" of the hundreds
        std::string tens;      // "%02i" of the tens
        std::string above;     // the next ten
        std::string below;     // the previous ten
        double tensY;          // baseline of the tens, y up
    };
    static Digits rollingDigits(float value, double height);

    void drawContent(CGContextRef context) override;

protected:
    SlidingMarkerLayer() = default;
};
