#pragma once

#include <string>

#include "app/instruments/AbstractGauge.h"
#include "app/instruments/WarningLayer.h"

// A bar rising inside a quarter-arc frame, 114 × 180 points, for one corner
// of an engine panel (0 top-left, 1 bottom-left, 2 top-right, 3 bottom-right),
// with the range's ends as captions and a warning light that turns red
// outside the normal range. Without data the bar is empty and reads "-".
class ArcGaugeLayer : public AbstractGauge, private CALayerDelegate {
public:
    static constexpr double kWidth = 114, kHeight = 180;
    // The bar's room: from 18 points above the bottom, 146 high, 92 wide.
    static constexpr double kBarInset = 18, kBarWidth = 92, kBarMaxHeight = 146;

    static Ref<ArcGaugeLayer> createWithMode(int mode, const std::string& unit, float min, float max);
    // The corner's frame picture; empty for another mode.
    static std::string imageForMode(int mode);

    void setupGauge() override;
    // Any key: the value is the gauge's.
    void setGaugeValue(float value, const std::string& key) override;
    // A new light with the caption, replacing the previous one.
    void setGaugeWarning(const std::string& caption);

    int mode() const noexcept { return mode_; }
    float currentValue() const noexcept { return currentValue_; }
    bool hasValue() const noexcept { return hasValue_; }
    // The filled rectangle in the bar's y-up coordinates; empty without data.
    CGRect barRect() const;

    CALayer* gaugeBezel() const noexcept { return gaugeBezel_.get(); }
    CALayer* gaugeContent() const noexcept { return gaugeContent_.get(); }
    CATextLayer* highValue() const noexcept { return highValue_.get(); }
    CATextLayer* lowValue() const noexcept { return lowValue_.get(); }
    CATextLayer* noValueLabel() const noexcept { return noValueLabel_.get(); }
    WarningLayer* gaugeWarning() const noexcept { return gaugeWarning_.get(); }

private:
    ArcGaugeLayer() = default;
    void drawLayerInContext(CALayer* layer, CGContextRef context) override;

    int mode_ = 0;
    std::string unit_;
    float currentValue_ = 0;
    bool hasValue_ = true;
    Ref<CALayer> gaugeBezel_;
    Ref<CALayer> gaugeContent_;
    Ref<CATextLayer> highValue_;
    Ref<CATextLayer> lowValue_;
    Ref<CATextLayer> noValueLabel_;
    Ref<WarningLayer> gaugeWarning_;
};
