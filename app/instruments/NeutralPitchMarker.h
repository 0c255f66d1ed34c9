#pragma once

#include "app/instruments/CompositableLayer.h"

// The fixed aircraft symbol: two yellow bars and a circle in the middle.
class NeutralPitchMarker : public CompositableLayer {
public:
    static Ref<NeutralPitchMarker> layerWithHeight(double height, double width);
    void drawContent(CGContextRef context) override;

protected:
    NeutralPitchMarker() = default;
};
