#pragma once

#include <string>

#include "app/instruments/AbstractGauge.h"
#include "platform/ui/CATextLayer.h"

// A square warning light with a caption and an optional logo: grey (mode 0),
// orange (1) or red (2).
class WarningLayer : public AbstractGauge {
public:
    // A square of that side with the caption, grey.
    static Ref<WarningLayer> layerWithSize(double size, const std::string& warningUnit);
    // The light's picture for a mode: red for 2, orange for 1, grey otherwise.
    static std::string imageFromWarnMode(int mode);

    int mode() const noexcept { return mode_; }
    // Nothing when the mode is the one shown.
    void setWarnMode(int mode);
    // The picture over the light, inset by 8 points on each side.
    void addLogoNamed(const std::string& imageName);

    CALayer* warnLayer() const noexcept { return warnLayer_.get(); }
    CALayer* logoLayer() const noexcept { return logoLayer_.get(); }
    CATextLayer* label() const noexcept { return label_.get(); }

private:
    WarningLayer() = default;

    int mode_ = -1;
    std::string unit_;
    Ref<CALayer> warnLayer_;
    Ref<CALayer> logoLayer_;
    Ref<CATextLayer> label_;
};
