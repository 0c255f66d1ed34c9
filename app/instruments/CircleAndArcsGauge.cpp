#include "app/instruments/CircleAndArcsGauge.h"

#include "app/instruments/GaugeStyle.h"

void CircleAndArcsGauge::setupPanel()
{
    setBackgroundColor(GaugeStyle::panelBackgroundColor());
    setFrame(CGRectMake(0, 0, kWidth, kHeight));
    setupGauge();
}

Ref<ArcGaugeLayer> CircleAndArcsGauge::addArcGauge(const std::string&, int position, const std::string& unit,
                                                   float min, float max, const std::string& warning)
{
    if (position < 0 || position > 3)
        return nullptr;
    Ref<ArcGaugeLayer> gauge = ArcGaugeLayer::createWithMode(position, unit, min, max);
    gauge->setGaugeWarning(warning);
    if (corners_[position])
        corners_[position]->removeFromSuperlayer();
    corners_[position] = gauge;
    const double panelWidth = bounds().size.width, panelHeight = bounds().size.height;
    const double w = gauge->bounds().size.width, h = gauge->bounds().size.height;
    const bool right = position >= 2, bottom = position == 1 || position == 3;
    gauge->setPosition(CGPointMake(right ? panelWidth - w / 2 : w / 2, bottom ? panelHeight - h / 2 : h / 2));
    addSublayer(gauge);
    return gauge;
}

void CircleAndArcsGauge::addLogoNamed(const std::string& imageName, bool toRight)
{
    Ref<CALayer>& logo = toRight ? rightLogo_ : leftLogo_;
    if (logo)
        logo->removeFromSuperlayer();
    logo = imageLayerNamed(imageName, CGPointMake(0, 0));
    const double width = logo->bounds().size.width, panelWidth = bounds().size.width;
    logo->setPosition(CGPointMake(toRight ? panelWidth - 0.34 * width : 0.34 * width, bounds().size.height / 2));
    addSublayer(logo);
}

void CircleAndArcsGauge::addCentralGauge(Ref<AbstractGauge> layer)
{
    if (!layer)
        return;
    layer->setPosition(CGPointMake(bounds().size.width / 2, bounds().size.height / 2));
    centralCircleGauge_ = layer;
    addSublayer(layer);
}

void CircleAndArcsGauge::makeBottomGaugeVithValue(const std::string& value, const std::string& label)
{
    const double w = bounds().size.width, h = bounds().size.height;
    bottomValue_ = GaugeStyle::gaugeTextLayer(value, w / 2, 25, 24, GaugeStyle::valueColor(), kCAAlignmentCenter);
    bottomValue_->setPosition(CGPointMake(w / 2, h - 28));
    addSublayer(bottomValue_);
    bottomLabel_ = GaugeStyle::gaugeTextLayer(label, w / 2, 25, 18, GaugeStyle::captionColor(), kCAAlignmentCenter);
    bottomLabel_->setPosition(CGPointMake(w / 2, h - 5));
    addSublayer(bottomLabel_);
}
