#include "app/instruments/RulerLayer.h"

#include <cstdio>

#include "app/instruments/LayerText.h"
#include "platform/graphics/TextDrawing.h"

namespace {

// Fractions of the width by side: sub-tick start, tick end, main-tick start, label edge.
struct Side {
    double sub, end, main, label;
};
constexpr Side kRight{0.8, 0.98, 0.72, 0.05};
constexpr Side kLeft{0.2, 0.02, 0.28, 0.2};

}  // namespace

Ref<RulerLayer> RulerLayer::layerWithHeight(double height, double width, float startValue, float endValue,
                                            float stepMain, float stepSub, float margins)
{
    Ref<RulerLayer> layer(new RulerLayer);
    layer->setupComposite(height, width);
    layer->setFrameColor(nullptr);
    layer->setDrawnBackgroundColor(nullptr);
    layer->setMargins(margins);
    layer->setStartValue(startValue, endValue, stepMain, stepSub);
    return layer;
}

void RulerLayer::setStartValue(float startValue, float endValue, float stepMain, float stepSub)
{
    redColor_ = UIColor::colorWithRed(0.64, 0.47, 0.26, 0.65);
    yellowColor_ = UIColor::colorWithRed(1.0, 0.6, 0.0, 0.8);
    startValue_ = startValue;
    endValue_ = endValue;
    stepMain_ = stepMain;
    stepSub_ = stepSub;
    spanValue_ = endValue - startValue;
    pixelsPerUnit_ = spanPixels_ / spanValue_;
    setNeedsDisplay();
}

void RulerLayer::setMargins(float margins)
{
    const double height = bounds().size.height;
    topMargin_ = bottomMargin_ = margins;
    spanPixels_ = static_cast<float>(height - 2 * margins);
    setAnchorPoint({0.5, height > 0 ? 1 - margins / height : 1});
    pixelsPerUnit_ = spanPixels_ / spanValue_;
    setNeedsDisplay();
}

void RulerLayer::setOffsetValue(float offsetValue)
{
    offsetValue_ = offsetValue;
    setNeedsDisplay();
}

void RulerLayer::setOffsetValue(float offsetValue, float redMargin, float yellowMargin)
{
    offsetValue_ = offsetValue;
    redValue_ = redMargin;
    yellowValue_ = yellowMargin;
    setNeedsDisplay();
}

void RulerLayer::setPixelsPerUnit(float p)
{
    pixelsPerUnit_ = p;
    setNeedsDisplay();
}

void RulerLayer::setGraduationOnLeft(bool left)
{
    graduationOnLeft_ = left;
    setNeedsDisplay();
}

void RulerLayer::setScaleMode(int mode)
{
    scaleMode_ = mode;
    setNeedsDisplay();
}

RulerLayer::Bands RulerLayer::bands() const
{
    Bands b;
    if (scaleMode_ != 1)
        return b;
    const double W = bounds().size.width, H = bounds().size.height, p = pixelsPerUnit_;
    const double yR = H / 2 - p * (offsetValue_ - redValue_);
    if (redValue_ > 0) {
        if (yR > 0) {
            b.redArea = CGRectMake(0, 0, W, yR);
            b.redBand = CGRectMake(0, yR - 4.5, W, 4.5);
        }
        if (yellowValue_ > redValue_) {
            const double yY = H / 2 - p * (offsetValue_ - yellowValue_);
            if (yY > 0)
                b.yellowBand = CGRectMake(0, yR, W, yY - yR);
        }
    } else {
        b.redArea = CGRectMake(0, 0, W, H);
    }
    return b;
}

RulerLayer::Lines RulerLayer::lines() const
{
    const double H = bounds().size.height, p = pixelsPerUnit_;
    if (scaleMode_ != 1)
        return {bottomMargin_, H - topMargin_ + 1, startValue_};
    double y = H / 2 - offsetValue_ * p;
    float label = startValue_;
    const double step = stepMain_ * p;
    if (step > 0) {
        while (y < -step) {
            y += step;
            label += stepMain_;
        }
        y -= step;
        label -= stepMain_;
    }
    return {y, H + 10, label};
}

void RulerLayer::drawTicks(CGContextRef context, double step, double from, double lineWidth, const Lines& l) const
{
    if (step <= 0)
        return;
    const double W = bounds().size.width;
    const Side& side = graduationOnLeft_ ? kLeft : kRight;
    CGContextSetLineWidth(context, lineWidth);
    for (double y = l.first; y <= l.last; y += step) {
        CGContextMoveToPoint(context, from * W, y);
        CGContextAddLineToPoint(context, side.end * W, y);
    }
    CGContextStrokePath(context);
}

void RulerLayer::drawContent(CGContextRef context)
{
    const double W = bounds().size.width, H = bounds().size.height, p = pixelsPerUnit_;
    const Bands b = bands();
    if (b.redArea) {
        redColor_->setFillInContext(context);
        CGContextFillRect(context, *b.redArea);
    }
    if (b.redBand) {
        UIColor::redColor()->setFillInContext(context);
        CGContextFillRect(context, *b.redBand);
    }
    if (b.yellowBand) {
        yellowColor_->setFillInContext(context);
        CGContextFillRect(context, *b.yellowBand);
    }
    const Lines l = lines();
    if (l.first > l.last || stepMain_ <= 0 || stepSub_ <= 0)
        return;
    const Side& side = graduationOnLeft_ ? kLeft : kRight;
    CGContextSetRGBStrokeColor(context, 1, 1, 1, 1);
    drawTicks(context, stepSub_ * p, side.sub, 1, l);
    drawTicks(context, stepMain_ * p, side.main, 2, l);

    // Labels are laid out top-down by the string drawing, so flip back for them.
    CTFontRef font = CTFontCreateWithName("Futura", 16);
    if (!font)
        font = CTFontCreateSystemFont(16, false);
    CGContextSetRGBFillColor(context, 1, 1, 1, 1);
    CGContextSaveGState(context);
    CGContextConcatCTM(context, CGAffineTransform{1, 0, 0, -1, 0, H});
    float label = l.firstLabel;
    const double step = stepMain_ * p;
    for (double y = l.first; step > 0 && y <= l.last; y += step, label += stepMain_) {
        char text[32];
        std::snprintf(text, sizeof text, "%.0f", static_cast<double>(label));
        const double edge = side.label * W;
        drawTextInRect(context, text, font, CGRectMake(edge, H - y - 11.2, W - edge, 16), kTextLineBreakClip,
                       graduationOnLeft_ ? kTextAlignmentRight : kTextAlignmentLeft);
    }
    CGContextRestoreGState(context);
    CTFontRelease(font);
}
