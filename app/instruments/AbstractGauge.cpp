#include "app/instruments/AbstractGauge.h"

#include <algorithm>
#include <cmath>

#include "app/instruments/GaugeManager.h"
#include "platform/ui/UIScreen.h"

AbstractGauge::AbstractGauge() { setContentsScale(UIScreen::mainScreen()->scale()); }

void AbstractGauge::registerInGaugeManager(GaugeManager* manager, const std::string& key)
{
    if (manager)
        manager->registerGauge(this, key);
}

void AbstractGauge::setTotalOperationRangeMin(float min, float max)
{
    const bool valid = min < max;
    minValue_ = valid ? min : 0;
    maxValue_ = valid ? max : 100;
}

void AbstractGauge::setNormalOperationRangeMin(float min, float max)
{
    const bool valid = min < max && min >= minValue_ && max <= maxValue_;
    normalOperationMinValue_ = valid ? min : minValue_;
    normalOperationMaxValue_ = valid ? max : maxValue_;
}

float AbstractGauge::currentValueToPercent(float value) const
{
    const float fraction = (value - minValue_) / (maxValue_ - minValue_);
    return std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 1.0f);
}

void AbstractGauge::fitToWidth(double width)
{
    const double scale = width / bounds().size.width;
    if (std::isfinite(scale))
        setAffineTransform(CGAffineTransformMakeScale(scale, scale));
}

Ref<CALayer> AbstractGauge::imageLayerNamed(const std::string& name, CGPoint centre)
{
    Ref<UIImage> image = UIImage::imageNamed(name);
    Ref<CALayer> layer = CALayer::layer();
    layer->setContentsScale(UIScreen::mainScreen()->scale());
    layer->setBounds(CGRectMake(0, 0, image ? image->size().width : 0, image ? image->size().height : 0));
    layer->setContents(image);
    layer->setPosition(centre);
    return layer;
}

Ref<CALayer> AbstractGauge::boundsLayerWithImage(const std::string& name) const
{
    Ref<CALayer> layer = CALayer::layer();
    layer->setContentsScale(UIScreen::mainScreen()->scale());
    layer->setFrame(bounds());
    layer->setContents(UIImage::imageNamed(name));
    return layer;
}
