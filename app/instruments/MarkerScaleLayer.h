#pragma once

#include <atomic>
#include <string>

#include "app/instruments/LabelLayer.h"
#include "app/instruments/MarkerLayer.h"
#include "app/instruments/ScaleLayer.h"

// A tape: a window with a ruler inside, the marker that reads it, and in
// modes 0 and 1 a unit label below and a source label above.
class MarkerScaleLayer : public AbstractLayer {
public:
    static Ref<MarkerScaleLayer> layerWithMode(int mode, double width, double height);
    static Ref<MarkerScaleLayer> layerWithMode(int mode, double width, double height, float startValue,
                                               float endValue, float stepMain, float stepSub, float margins);

    void setupWithStartValue(float startValue, float endValue, float stepMain, float stepSub, float margins);
    int mode() const noexcept { return mode_.load(); }
    void setMode(int mode) noexcept { mode_.store(mode); }
    // A negative value, or one that is not a number, shows as 0.
    void setValue(float value);
    void setOffsetValue(float offsetValue, float redMargin, float yellowMargin);
    void setUnit(const std::string& unit);
    void setSource(const std::string& source);

    MarkerLayer* markerLayer() const noexcept { return marker_.get(); }
    RulerLayer* rulerLayer() const noexcept { return ruler_.get(); }
    ScaleLayer* scaleLayer() const noexcept { return scale_.get(); }
    LabelLayer* sourceLayer() const noexcept { return source_.get(); }
    LabelLayer* unitLayer() const noexcept { return unit_.get(); }

protected:
    MarkerScaleLayer() = default;

private:
    std::atomic<int> mode_{0};
    Ref<MarkerLayer> marker_;
    Ref<RulerLayer> ruler_;
    Ref<ScaleLayer> scale_;
    Ref<LabelLayer> source_, unit_;
};
