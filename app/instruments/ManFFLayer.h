#pragma once

#include <string>

#include "app/instruments/AbstractGauge.h"
#include "pelindor/instruments/GaugeScales.h"
#include "platform/ui/CATextLayer.h"

// One dial with two needles: manifold pressure ("manifold", turning from
// −80° to +80° over the range) and fuel flow ("fuel-flow", from +80° to
// −80°), both over the range 10..40, normal 15..30. A key without data hides
// its needle and reads "-".
class ManFFLayer : public AbstractGauge {
public:
    static Ref<ManFFLayer> layerWithSize(double size);

    void setupGauge() override;
    void registerInManager(GaugeManager* manager) override;
    void setGaugeValue(float value, const std::string& key) override;

    // The needle angles the values turn to, in degrees.
    double manifoldAngleDegrees(float value) const { return GaugeScales::manifoldAngle(currentValueToPercent(value)); }
    double fuelFlowAngleDegrees(float value) const { return GaugeScales::fuelFlowAngle(currentValueToPercent(value)); }

    float currentMPValue() const noexcept { return currentMPValue_; }
    float currentFFValue() const noexcept { return currentFFValue_; }
    CALayer* manifoldNeedle() const noexcept { return manifoldNeedle_.get(); }
    CALayer* fuelFlowNeedle() const noexcept { return fuelFlowNeedle_.get(); }
    CATextLayer* manValue() const noexcept { return manValue_.get(); }
    CATextLayer* ffValue() const noexcept { return ffValue_.get(); }
    CATextLayer* manLabel() const noexcept { return manLabel_.get(); }
    CATextLayer* ffLabel() const noexcept { return ffLabel_.get(); }
    CATextLayer* manMinLabel() const noexcept { return manMinLabel_.get(); }
    CATextLayer* manMaxLabel() const noexcept { return manMaxLabel_.get(); }
    CATextLayer* ffMinLabel() const noexcept { return ffMinLabel_.get(); }
    CATextLayer* ffMaxLabel() const noexcept { return ffMaxLabel_.get(); }

private:
    ManFFLayer() = default;

    // One needle with its value text and the last value shown (NaN: no data).
    struct Needle {
        CALayer* needle;
        CATextLayer* text;
        float* current;
        const char* format;
        double degrees;
    };
    void show(const Needle& needle, float value);

    Ref<CALayer> manifoldNeedle_, fuelFlowNeedle_;
    Ref<CATextLayer> manValue_, ffValue_, manLabel_, manMinLabel_, manMaxLabel_, ffLabel_, ffMinLabel_, ffMaxLabel_;
    float currentMPValue_ = -1, currentFFValue_ = -1;
};
