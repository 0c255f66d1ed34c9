#pragma once

#include "app/instruments/PitchLayer.h"

// The clipping window that holds the pitch ladder and carries the roll scale.
class PitchContainerLayer : public CompositableLayer {
public:
    // 360 high, 400 wide on a tablet and 200 on a phone; masks to bounds.
    static Ref<PitchContainerLayer> pitchContainer();

    void embedScale(PitchLayer* pitchLayer);
    void setPitch(double pitch);
    PitchLayer* pitchLayer() const noexcept { return pitchLayer_; }
    float step() const noexcept { return step_; }
    float posX() const noexcept { return posX_; }
    float posY() const noexcept { return posY_; }

    void drawContent(CGContextRef context) override;

protected:
    PitchContainerLayer() = default;

private:
    PitchLayer* pitchLayer_ = nullptr;  // owned by the window
    float step_ = 0, posX_ = 0, posY_ = 0;
};
