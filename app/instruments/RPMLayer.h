#pragma once

#include <string>

#include "app/instruments/AbstractGauge.h"
#include "platform/ui/CATextLayer.h"

// A round tachometer: a filled sector sweeping up to 260° from the lower
// left over the top, orange below the normal range, red above it, and the
// engine speed as a whole number. Without data the sector is empty and the
// value reads "-".
class RPMLayer : public AbstractGauge, private CALayerDelegate {
public:
    // A square of that side; range 0..3500, normal 500..2500.
    static Ref<RPMLayer> layerWithSize(double size);

    void setupGauge() override;
    // Any key: the value, cut to a whole number, is the engine speed.
    void setGaugeValue(float value, const std::string& key) override;

    unsigned currentRPMValue() const noexcept { return currentRPMValue_; }
    bool hasValue() const noexcept { return hasValue_; }
    // The sector's sweep in degrees (0 without data) and its colour.
    double sectorSweepDegrees() const;
    Ref<UIColor> sectorColor() const;

    CALayer* backgroundGauge() const noexcept { return backgroundGauge_.get(); }
    CALayer* bezel() const noexcept { return bezel_.get(); }
    CATextLayer* rpmValue() const noexcept { return rpmValue_.get(); }
    CATextLayer* rpmLabel() const noexcept { return rpmLabel_.get(); }

private:
    RPMLayer() = default;
    void drawLayerInContext(CALayer* layer, CGContextRef context) override;

    Ref<CALayer> backgroundGauge_;
    Ref<CALayer> bezel_;
    Ref<CATextLayer> rpmValue_;
    Ref<CATextLayer> rpmLabel_;
    unsigned currentRPMValue_ = 0;
    bool hasValue_ = true;
};
