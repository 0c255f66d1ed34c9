#pragma once

#include "app/instruments/NeutralPitchMarker.h"
#include "app/instruments/PitchContainerLayer.h"

// Turns the pitch window with the bank angle under a fixed roll pointer,
// with the aircraft symbol above it.
class RotatingLayer : public CompositableLayer {
public:
    // 360 high, 400 wide on a tablet and 200 on a phone; masks to bounds.
    static Ref<RotatingLayer> rotationLayer();

    void embedPitch(PitchContainerLayer* container);
    // A roll that is not a number leaves the rotation as it was; the pitch goes on.
    void setPitch(double pitch, double roll);
    PitchContainerLayer* pitchScale() const noexcept { return pitchScale_; }

    void drawContent(CGContextRef context) override;

protected:
    RotatingLayer() = default;

private:
    PitchContainerLayer* pitchScale_ = nullptr;  // owned as a sublayer
};
