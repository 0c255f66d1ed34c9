#pragma once

#include "app/instruments/RulerLayer.h"

// The window of a tape: it moves a fixed ruler so that the value stands at
// its centre, or tells a sliding ruler its offset.
class ScaleLayer : public CompositableLayer {
public:
    static Ref<ScaleLayer> layerWithHeight(double height, double width);

    void embedRuler(Ref<RulerLayer> ruler);
    RulerLayer* ruler() const noexcept { return ruler_.get(); }
    float value() const noexcept { return value_; }
    int scaleMode() const noexcept { return scaleMode_; }
    void setValue(float value);
    void setOffsetValue(float offsetValue, float redMargin, float yellowMargin);

protected:
    ScaleLayer() = default;

private:
    float value_ = 0;
    Ref<RulerLayer> ruler_;
    int scaleMode_ = 0;
};
