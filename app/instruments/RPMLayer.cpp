#include "app/instruments/RPMLayer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/instruments/GaugeStyle.h"
#include "pelindor/instruments/GaugeScales.h"
#include "platform/ui/UIScreen.h"

Ref<RPMLayer> RPMLayer::layerWithSize(double size)
{
    Ref<RPMLayer> gauge(new RPMLayer);
    gauge->setupWithHeight(size, size, nullptr);
    gauge->setupGauge();
    gauge->setTotalOperationRangeMin(GaugeScales::kRPMMin, GaugeScales::kRPMMax);
    gauge->setNormalOperationRangeMin(GaugeScales::kRPMNormalMin, GaugeScales::kRPMNormalMax);
    return gauge;
}

void RPMLayer::setupGauge()
{
    const double w = bounds().size.width, h = bounds().size.height;
    const CGPoint centre = CGPointMake(w / 2, h / 2);
    backgroundGauge_ = CALayer::layer();
    backgroundGauge_->setContentsScale(UIScreen::mainScreen()->scale());
    backgroundGauge_->setFrame(bounds());
    backgroundGauge_->setPosition(centre);
    backgroundGauge_->setDelegate(this);
    addSublayer(backgroundGauge_);
    backgroundGauge_->setNeedsDisplay();
    bezel_ = boundsLayerWithImage("rpm_background.png");
    bezel_->setPosition(centre);
    addSublayer(bezel_);
    rpmValue_ = GaugeStyle::gaugeTextLayer(std::to_string(currentRPMValue_), w / 2, 48, 48, GaugeStyle::valueColor(),
                                           kCAAlignmentCenter);
    rpmValue_->setPosition(centre);
    addSublayer(rpmValue_);
    rpmLabel_ = GaugeStyle::gaugeTextLayer("RPM", w / 2, 25, 28, GaugeStyle::captionColor(), kCAAlignmentCenter);
    rpmLabel_->setPosition(CGPointMake(w / 2, 0.65 * h));
    addSublayer(rpmLabel_);
}

void RPMLayer::setGaugeValue(float value, const std::string&)
{
    if (std::isnan(value)) {
        if (!hasValue_)
            return;
        hasValue_ = false;
        rpmValue_->setString(GaugeStyle::kNoValueText);
        backgroundGauge_->setNeedsDisplay();
        return;
    }
    // Cut to a whole number; below zero (a sensor fault) reads 0.
    const auto rpm = value > 0 ? static_cast<unsigned>(std::min(value, 4e9f)) : 0u;
    if (hasValue_ && rpm == currentRPMValue_)
        return;
    hasValue_ = true;
    currentRPMValue_ = rpm;
    rpmValue_->setString(std::to_string(rpm));
    backgroundGauge_->setNeedsDisplay();
}

double RPMLayer::sectorSweepDegrees() const
{
    return hasValue_ ? GaugeScales::rpmSweep(currentRPMValue_) : 0;
}

Ref<UIColor> RPMLayer::sectorColor() const
{
    if (currentRPMValue_ < normalOperationMinValue())
        return UIColor::colorWithRed(1, 0.5, 0, 1);
    if (currentRPMValue_ > normalOperationMaxValue())
        return UIColor::colorWithRed(1, 0, 0, 1);
    return GaugeStyle::fillColor();
}

void RPMLayer::drawLayerInContext(CALayer* layer, CGContextRef context)
{
    const double sweep = sectorSweepDegrees();
    if (sweep <= 0)
        return;
    const double w = layer->bounds().size.width, h = layer->bounds().size.height;
    constexpr double radiansPerDegree = std::numbers::pi / 180;
    CGContextSaveGState(context);
    CGContextTranslateCTM(context, 0, h);
    CGContextScaleCTM(context, 1, -1);
    sectorColor()->setFillInContext(context);
    CGContextBeginPath(context);
    CGContextMoveToPoint(context, w / 2, h / 2);
    CGContextAddArc(context, w / 2, h / 2, 0.4 * h, GaugeScales::kRPMStartDegrees * radiansPerDegree,
                    (GaugeScales::kRPMStartDegrees - sweep) * radiansPerDegree, 1);
    CGContextClosePath(context);
    CGContextFillPath(context);
    CGContextRestoreGState(context);
}
