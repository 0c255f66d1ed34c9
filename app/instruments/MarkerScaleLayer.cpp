#include "app/instruments/MarkerScaleLayer.h"

#include <cmath>

#include "app/instruments/SlidingMarkerLayer.h"

Ref<MarkerScaleLayer> MarkerScaleLayer::layerWithMode(int mode, double width, double height)
{
    Ref<MarkerScaleLayer> layer(new MarkerScaleLayer);
    layer->setupWithHeight(height, width, nullptr);
    layer->setMode(mode);
    return layer;
}

Ref<MarkerScaleLayer> MarkerScaleLayer::layerWithMode(int mode, double width, double height, float startValue,
                                                      float endValue, float stepMain, float stepSub, float margins)
{
    Ref<MarkerScaleLayer> layer = layerWithMode(mode, width, height);
    layer->setupWithStartValue(startValue, endValue, stepMain, stepSub, margins);
    return layer;
}

void MarkerScaleLayer::setupWithStartValue(float startValue, float endValue, float stepMain, float stepSub,
                                           float margins)
{
    const double W = bounds().size.width, H = bounds().size.height;
    double rulerWidth = 0, rulerHeight = 0;
    switch (mode()) {
    case 0:
        setAnchorPoint({0, 0});
        rulerWidth = W;
        rulerHeight = 2048;
        break;
    case 1:
        setAnchorPoint({1, 0});
        rulerWidth = W;
        rulerHeight = H;
        break;
    case 2:
    case 3:
        setAnchorPoint({0.5, 1});
        rulerWidth = H;
        rulerHeight = 2048;
        break;
    default:
        break;
    }
    if (mode() == 0 || mode() == 1) {
        unit_ = LabelLayer::layerWithHeight(25, rulerWidth, "N/A");
        unit_->setAnchorPoint({0.5, 0});
        unit_->setPosition({rulerWidth / 2, H});
        source_ = LabelLayer::layerWithHeight(25, rulerWidth, "N/A");
        source_->setAnchorPoint({0.5, 1});
        source_->setPosition({rulerWidth / 2, 0});
        addSublayer(unit_);
        addSublayer(source_);
    }
    ruler_ = RulerLayer::layerWithHeight(rulerHeight, rulerWidth, startValue, endValue, stepMain, stepSub, margins);
    if (mode() == 1) {
        ruler_->setScaleMode(1);
        ruler_->setPixelsPerUnit(0.4f);
        ruler_->setGraduationOnLeft(true);
    }
    scale_ = ScaleLayer::layerWithHeight(H, W);
    scale_->setPosition({W / 2, H / 2});
    scale_->setAnchorPoint({0.5, 0.5});
    scale_->embedRuler(ruler_);
    addSublayer(scale_);
    if (mode() == 1)
        marker_ = SlidingMarkerLayer::layerWithMode(mode(), rulerWidth, 30);
    else
        marker_ = MarkerLayer::layerWithMode(mode(), rulerWidth, 30);
    setMasksToBounds(false);
    marker_->embedInLayer(this);
}

void MarkerScaleLayer::setValue(float value)
{
    if (!(value >= 0))  // negative or not a number
        value = 0;
    if (scale_)
        scale_->setValue(value);
    if (marker_)
        marker_->setValue(value);
}

void MarkerScaleLayer::setOffsetValue(float offsetValue, float redMargin, float yellowMargin)
{
    if (scale_)
        scale_->setOffsetValue(offsetValue, redMargin, yellowMargin);
    if (marker_)
        marker_->setValue(offsetValue);
}

void MarkerScaleLayer::setUnit(const std::string& unit)
{
    if (unit_)
        unit_->setLabel(unit);
}

void MarkerScaleLayer::setSource(const std::string& source)
{
    if (source_)
        source_->setLabel(source);
}
