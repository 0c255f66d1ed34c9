#include "app/instruments/ScaleLayer.h"

Ref<ScaleLayer> ScaleLayer::layerWithHeight(double height, double width)
{
    Ref<ScaleLayer> layer(new ScaleLayer);
    layer->setupComposite(height, width);
    return layer;
}

void ScaleLayer::embedRuler(Ref<RulerLayer> ruler)
{
    ruler_ = std::move(ruler);
    scaleMode_ = ruler_->scaleMode();
    setFrameColor(nullptr);
    if (scaleMode_ == 1) {
        ruler_->setAnchorPoint({0.5, 0.5});
        ruler_->setPosition({bounds().size.width / 2, bounds().size.height / 2});
    }
    addSublayer(ruler_);
    setValue(0);
}

void ScaleLayer::setValue(float value)
{
    if (scaleMode_ == 0)
        setLayerPosition(ruler_.get(), {bounds().size.width / 2, value * ruler_->pixelsPerUnit() + bounds().size.height / 2});
    else
        ruler_->setOffsetValue(value);
    value_ = value;
}

void ScaleLayer::setOffsetValue(float offsetValue, float redMargin, float yellowMargin)
{
    ruler_->setOffsetValue(offsetValue, redMargin, yellowMargin);
    value_ = offsetValue;
}
