#include "app/instruments/ManFFLayer.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "app/instruments/GaugeManager.h"
#include "app/instruments/GaugeStyle.h"
#include "pelindor/instruments/GaugeScales.h"

Ref<ManFFLayer> ManFFLayer::layerWithSize(double size)
{
    Ref<ManFFLayer> gauge(new ManFFLayer);
    gauge->setupWithHeight(size, size, UIImage::imageNamed("man_ff_background.png").get());
    gauge->setTotalOperationRangeMin(GaugeScales::kManFFMin, GaugeScales::kManFFMax);
    gauge->setNormalOperationRangeMin(GaugeScales::kManFFNormalMin, GaugeScales::kManFFNormalMax);
    gauge->setupGauge();
    return gauge;
}

void ManFFLayer::setupGauge()
{
    const double w = bounds().size.width, h = bounds().size.height;
    const CGPoint centre = CGPointMake(w / 2, h / 2);
    manifoldNeedle_ = imageLayerNamed("man_needle.png", centre);
    fuelFlowNeedle_ = imageLayerNamed("ff_needle.png", centre);
    addSublayer(manifoldNeedle_);
    addSublayer(fuelFlowNeedle_);

    struct Text {
        Ref<CATextLayer>& layer;
        const char* text;
        double fontSize;
        bool caption;
        CATextLayerAlignmentMode alignment;
        CGPoint centre;
    };
    const Text texts[] = {
        {manValue_, "0 PSI", 22, false, kCAAlignmentCenter, {w / 2, h / 2 - 15}},
        {ffValue_, "20 Gal/h", 22, false, kCAAlignmentCenter, {w / 2, h / 2 + 22}},
        {manLabel_, "Manifold", 15, true, kCAAlignmentCenter, {w / 2, 0.28 * h}},
        {ffLabel_, "Fuel flow", 15, true, kCAAlignmentCenter, {w / 2, 0.75 * h}},
        {manMinLabel_, "10", 18, true, kCAAlignmentLeft, {0.4 * w, h / 2 - 15}},
        {manMaxLabel_, "40", 18, true, kCAAlignmentRight, {0.605 * w, h / 2 - 15}},
        {ffMinLabel_, "5", 18, true, kCAAlignmentLeft, {0.4 * w, h / 2 + 24}},
        {ffMaxLabel_, "35", 18, true, kCAAlignmentRight, {0.605 * w, h / 2 + 24}},
    };
    for (const Text& text : texts) {
        text.layer = GaugeStyle::gaugeTextLayer(text.text, w / 2, 25, text.fontSize,
                                                text.caption ? GaugeStyle::captionColor() : GaugeStyle::valueColor(),
                                                text.alignment);
        text.layer->setPosition(text.centre);
        addSublayer(text.layer);
    }
    currentMPValue_ = -1;
    currentFFValue_ = -1;
}

void ManFFLayer::registerInManager(GaugeManager* manager)
{
    registerInGaugeManager(manager, "manifold");
    registerInGaugeManager(manager, "fuel-flow");
}

void ManFFLayer::setGaugeValue(float value, const std::string& key)
{
    if (key == "manifold")
        show({manifoldNeedle_.get(), manValue_.get(), &currentMPValue_, "%.1f PSI", manifoldAngleDegrees(value)}, value);
    else if (key == "fuel-flow")
        show({fuelFlowNeedle_.get(), ffValue_.get(), &currentFFValue_, "%.1f Gal/h", fuelFlowAngleDegrees(value)},
             value);
}

void ManFFLayer::show(const Needle& needle, float value)
{
    // NaN never equals itself: compare "no data" by kind.
    if (value == *needle.current || (std::isnan(value) && std::isnan(*needle.current)))
        return;
    *needle.current = value;
    if (std::isnan(value)) {
        needle.text->setString(GaugeStyle::kNoValueText);
        needle.needle->setHidden(true);
        return;
    }
    char text[48];
    std::snprintf(text, sizeof text, needle.format, static_cast<double>(value));
    needle.text->setString(text);
    needle.needle->setHidden(false);
    setLayerRotation(needle.needle, needle.degrees * std::numbers::pi / 180);
}
