#pragma once

#include <optional>

#include "app/instruments/CompositableLayer.h"

// The graduated strip of a tape: sub and main ticks with a label per main
// tick. A fixed ruler (scale mode 0) is drawn once from start to end and
// moved as a whole; a sliding one (scale mode 1) is drawn around its offset
// value each time, with a brown area and red band below the red value and a
// yellow band up to the yellow value.
class RulerLayer : public CompositableLayer {
public:
    static Ref<RulerLayer> layerWithHeight(double height, double width, float startValue, float endValue,
                                           float stepMain, float stepSub, float margins);

    void setStartValue(float startValue, float endValue, float stepMain, float stepSub);
    void setMargins(float margins);
    void setOffsetValue(float offsetValue);
    void setOffsetValue(float offsetValue, float redMargin, float yellowMargin);

    float startValue() const noexcept { return startValue_; }
    float endValue() const noexcept { return endValue_; }
    float spanPixels() const noexcept { return spanPixels_; }
    float pixelsPerUnit() const noexcept { return pixelsPerUnit_; }
    void setPixelsPerUnit(float p);
    bool graduationOnLeft() const noexcept { return graduationOnLeft_; }
    void setGraduationOnLeft(bool left);
    int scaleMode() const noexcept { return scaleMode_; }
    void setScaleMode(int mode);
    float offsetValue() const noexcept { return offsetValue_; }
    UIColor* redColor() const noexcept { return redColor_.get(); }
    UIColor* yellowColor() const noexcept { return yellowColor_.get(); }

    // The coloured areas of a sliding ruler, y up; none on a fixed ruler.
    struct Bands {
        std::optional<CGRect> redArea;     // in redColor
        std::optional<CGRect> redBand;     // in the platform's red
        std::optional<CGRect> yellowBand;  // in yellowColor
    };
    Bands bands() const;
    // The first and last tick lines (y up) and the label value of the first.
    struct Lines {
        double first, last;
        float firstLabel;
    };
    Lines lines() const;

    void drawContent(CGContextRef context) override;

protected:
    RulerLayer() = default;

private:
    void drawTicks(CGContextRef context, double step, double from, double lineWidth, const Lines& l) const;

    float startValue_ = 0, endValue_ = 1, stepMain_ = 10, stepSub_ = 5;
    float topMargin_ = 0, bottomMargin_ = 0, spanValue_ = 1, spanPixels_ = 0, pixelsPerUnit_ = 0;
    bool graduationOnLeft_ = false;
    float offsetValue_ = 0, redValue_ = 0, yellowValue_ = 0;
    int scaleMode_ = 0;
    Ref<UIColor> redColor_, yellowColor_;
};
