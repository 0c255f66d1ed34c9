#pragma once

#include <string>

#include "app/instruments/AbstractGauge.h"
#include "app/instruments/ArcGaugeLayer.h"
#include "platform/ui/CATextLayer.h"

// An engine panel, 512 × 380 points: four corner bars, a logo on each side, a
// round gauge in the middle and, optionally, a value with its label at the
// bottom.
class CircleAndArcsGauge : public AbstractGauge {
public:
    static constexpr double kWidth = 512, kHeight = 380;

    // A corner bar (0 top-left, 1 bottom-left, 2 top-right, 3 bottom-right)
    // with its light, replacing the corner's previous one. The name is not
    // used: registration is separate.
    Ref<ArcGaugeLayer> addArcGauge(const std::string& name, int position, const std::string& unit, float min,
                                   float max, const std::string& warning);
    void addLogoNamed(const std::string& imageName, bool toRight);
    // Centred in the panel.
    void addCentralGauge(Ref<AbstractGauge> layer);
    void makeBottomGaugeVithValue(const std::string& value, const std::string& label);

    ArcGaugeLayer* topLeft() const noexcept { return corners_[0].get(); }
    ArcGaugeLayer* bottomLeft() const noexcept { return corners_[1].get(); }
    ArcGaugeLayer* topRight() const noexcept { return corners_[2].get(); }
    ArcGaugeLayer* bottomRight() const noexcept { return corners_[3].get(); }
    CALayer* leftLogo() const noexcept { return leftLogo_.get(); }
    CALayer* rightLogo() const noexcept { return rightLogo_.get(); }
    AbstractGauge* centralCircleGauge() const noexcept { return centralCircleGauge_.get(); }
    CATextLayer* bottomValue() const noexcept { return bottomValue_.get(); }
    CATextLayer* bottomLabel() const noexcept { return bottomLabel_.get(); }

protected:
    CircleAndArcsGauge() = default;
    // The panel background colour and frame, then setupGauge.
    void setupPanel();

private:
    Ref<ArcGaugeLayer> corners_[4];
    Ref<CALayer> leftLogo_, rightLogo_;
    Ref<AbstractGauge> centralCircleGauge_;
    Ref<CATextLayer> bottomValue_, bottomLabel_;
};
