#pragma once

#include <vector>

#include "app/instruments/CompositableLayer.h"

// The pitch ladder in perspective: a rung at angle a stands where a camera
// of the view's vertical angle would see a line a degrees above the horizon.
class PitchLayer : public CompositableLayer {
public:
    // 1024 high, 140 wide, no colours, a 320 × 480 view, camera angle 70.
    static Ref<PitchLayer> pitchLayer();

    float pitchValue() const noexcept { return pitchValue_; }
    // Redisplays only on a change; a value that is not a number is refused.
    void setPitchValue(float pitch);
    CGRect viewBounds() const noexcept { return viewBounds_; }
    void setViewBounds(CGRect bounds) noexcept { viewBounds_ = bounds; }
    float camAngle() const noexcept { return camAngle_; }
    void setCamAngle(float angle) noexcept { camAngle_ = angle; }
    bool isIPad() const noexcept { return isIPad_; }
    void setIsIPad(bool pad) noexcept { isIPad_ = pad; }
    float pitchStep() const noexcept { return pitchStep_; }

    enum class RungKind { horizon, ten, five, quarter };
    struct Rung {
        float angle;
        double y;  // y up
        RungKind kind;
    };
    // The rungs drawn at the present pitch, top down.
    std::vector<Rung> rungs() const;

    void drawContent(CGContextRef context) override;

protected:
    PitchLayer() = default;

private:
    float pitchStep_ = 0, pitchValue_ = 0;
    CGRect viewBounds_ = CGRectMake(0, 0, 320, 480);
    float camAngle_ = 70;
    bool isIPad_ = false;
};
