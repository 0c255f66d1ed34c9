#include "app/instruments/ArcGaugeLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/instruments/GaugeStyle.h"
#include "platform/ui/UIScreen.h"

namespace {

std::string wholePart(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%i", static_cast<int>(value));
    return text;
}

} // namespace

Ref<ArcGaugeLayer> ArcGaugeLayer::createWithMode(int mode, const std::string& unit, float min, float max)
{
    Ref<ArcGaugeLayer> gauge(new ArcGaugeLayer);
    gauge->setFrame(CGRectMake(0, 0, kWidth, kHeight));
    gauge->mode_ = mode;
    gauge->unit_ = unit;
    gauge->setTotalOperationRangeMin(min, max);
    gauge->setNormalOperationRangeMin(min, max);
    gauge->setupGauge();
    return gauge;
}

std::string ArcGaugeLayer::imageForMode(int mode)
{
    switch (mode) {
    case 0:
        return "g_top_left.png";
    case 1:
        return "g_bottom_left.png";
    case 2:
        return "g_top_right.png";
    case 3:
        return "g_bottom_right.png";
    default:
        return {};
    }
}

void ArcGaugeLayer::setupGauge()
{
    gaugeContent_ = CALayer::layer();
    gaugeContent_->setContentsScale(UIScreen::mainScreen()->scale());
    gaugeContent_->setFrame(bounds());
    gaugeContent_->setDelegate(this);
    gaugeBezel_ = boundsLayerWithImage(imageForMode(mode_));
    addSublayer(gaugeContent_);
    addSublayer(gaugeBezel_);
    gaugeContent_->setNeedsDisplay();

    const double w = bounds().size.width, h = bounds().size.height;
    const bool leftSide = mode_ == 0 || mode_ == 1;
    const CATextLayerAlignmentMode alignment = leftSide ? kCAAlignmentLeft : kCAAlignmentRight;
    highValue_ = GaugeStyle::gaugeTextLayer(wholePart(maxValue()), 64, 20, 16, GaugeStyle::captionColor(), alignment);
    lowValue_ = GaugeStyle::gaugeTextLayer(wholePart(minValue()), 64, 20, 16, GaugeStyle::captionColor(), alignment);
    struct Places {
        CGPoint high, low;
    };
    const Places places[] = {
        {{w + 23, 25}, {w - 34, h - 20}},
        {{w - 34, 25}, {w + 23, h - 20}},
        {{-23, 25}, {35, h - 20}},
        {{35, 25}, {-23, h - 20}},
    };
    if (mode_ >= 0 && mode_ <= 3) {
        highValue_->setPosition(places[mode_].high);
        lowValue_->setPosition(places[mode_].low);
    }
    addSublayer(highValue_);
    addSublayer(lowValue_);

    // Low in the bar's room, clear of the light in its middle.
    noValueLabel_ = GaugeStyle::gaugeTextLayer(GaugeStyle::kNoValueText, kBarWidth, 36, 32, GaugeStyle::valueColor(),
                                               kCAAlignmentCenter);
    noValueLabel_->setPosition(CGPointMake(kBarInset + kBarWidth / 2, h - kBarInset - 22));
    noValueLabel_->setHidden(true);
    addSublayer(noValueLabel_);
}

void ArcGaugeLayer::setGaugeWarning(const std::string& caption)
{
    if (gaugeWarning_)
        gaugeWarning_->removeFromSuperlayer();
    gaugeWarning_ = WarningLayer::layerWithSize(64, caption);
    const double w = bounds().size.width, h = bounds().size.height;
    gaugeWarning_->setPosition(CGPointMake(mode_ == 0 || mode_ == 1 ? w - 28.8 : 28.8, h / 2));
    addSublayer(gaugeWarning_);
}

void ArcGaugeLayer::setGaugeValue(float value, const std::string&)
{
    if (std::isnan(value)) {
        if (!hasValue_)
            return;
        hasValue_ = false;
        noValueLabel_->setHidden(false);
        gaugeContent_->setNeedsDisplay();
        if (gaugeWarning_)
            gaugeWarning_->setWarnMode(0);
        return;
    }
    if (hasValue_ && value == currentValue_)
        return;
    hasValue_ = true;
    noValueLabel_->setHidden(true);
    currentValue_ = value;
    gaugeContent_->setNeedsDisplay();
    if (gaugeWarning_)
        gaugeWarning_->setWarnMode(value < normalOperationMinValue() || value > normalOperationMaxValue() ? 2 : 0);
}

CGRect ArcGaugeLayer::barRect() const
{
    if (!hasValue_)
        return CGRectMake(kBarInset, kBarInset, kBarWidth, 0);
    const double fraction = (currentValue_ - minValue()) / (maxValue() - minValue());
    const double height = std::isnan(fraction) ? 0 : std::clamp(kBarMaxHeight * fraction, 0.0, kBarMaxHeight);
    return CGRectMake(kBarInset, kBarInset, kBarWidth, height);
}

void ArcGaugeLayer::drawLayerInContext(CALayer* layer, CGContextRef context)
{
    const CGRect bar = barRect();
    if (bar.size.height <= 0)
        return;
    CGContextSaveGState(context);
    CGContextTranslateCTM(context, 0, layer->bounds().size.height);
    CGContextScaleCTM(context, 1, -1);
    GaugeStyle::fillColor()->setFillInContext(context);
    CGContextFillRect(context, bar);
    CGContextRestoreGState(context);
}
