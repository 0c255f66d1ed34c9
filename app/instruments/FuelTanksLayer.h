#pragma once

#include <string>

#include "app/instruments/AbstractGauge.h"
#include "app/instruments/WarningLayer.h"
#include "platform/ui/CATextLayer.h"

// A strip of two fuel-tank bars, 512 × 100 points, each value a fraction of a
// full tank ("left-tank", "right-tank"), with a light that turns orange when
// both together hold less than 0.15 of a tank. A tank without data has an
// empty bar reading "-", and the light stays grey.
class FuelTanksLayer : public AbstractGauge, private CALayerDelegate {
public:
    static constexpr double kWidth = 512, kHeight = 100;
    // A full bar's length, the gap each bar keeps from the centre, its height.
    static constexpr double kBarLength = 185, kCentreGap = 35, kBarHeight = 32;
    static constexpr float kLowFuel = 0.15f;

    static Ref<FuelTanksLayer> createLayer();

    void setupGauge() override;
    void registerInManager(GaugeManager* manager) override;
    void setGaugeValue(float value, const std::string& key) override;

    float leftTankValue() const noexcept { return leftTankValue_; }
    float rightTankValue() const noexcept { return rightTankValue_; }
    // The bars as drawn, in the strip's coordinates (y down); empty without data.
    CGRect leftBarRect() const;
    CGRect rightBarRect() const;

    CALayer* backgroundGauge() const noexcept { return backgroundGauge_.get(); }
    WarningLayer* gaugeWarning() const noexcept { return gaugeWarning_.get(); }
    CATextLayer* leftNoValueLabel() const noexcept { return leftNoValueLabel_.get(); }
    CATextLayer* rightNoValueLabel() const noexcept { return rightNoValueLabel_.get(); }

private:
    FuelTanksLayer() = default;
    void drawLayerInContext(CALayer* layer, CGContextRef context) override;
    // Stores one tank's value; true when the bars change.
    bool store(float value, float& tank, CATextLayer* noValueLabel);

    Ref<CALayer> backgroundGauge_, leftBezel_, rightBezel_;
    Ref<WarningLayer> gaugeWarning_;
    Ref<CATextLayer> leftCapLabel_, rightCapLabel_, leftLabel_, rightLabel_, leftNoValueLabel_, rightNoValueLabel_;
    float leftTankValue_ = 0, rightTankValue_ = 0;
};
