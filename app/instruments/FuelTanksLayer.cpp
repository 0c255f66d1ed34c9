#include "app/instruments/FuelTanksLayer.h"

#include <cmath>

#include "app/instruments/GaugeManager.h"
#include "app/instruments/GaugeStyle.h"
#include "platform/ui/UIScreen.h"

Ref<FuelTanksLayer> FuelTanksLayer::createLayer()
{
    Ref<FuelTanksLayer> gauge(new FuelTanksLayer);
    gauge->setBackgroundColor(GaugeStyle::panelBackgroundColor());
    gauge->setFrame(CGRectMake(0, 0, kWidth, kHeight));
    gauge->setupGauge();
    return gauge;
}

void FuelTanksLayer::setupGauge()
{
    const double w = bounds().size.width, h = bounds().size.height;
    backgroundGauge_ = CALayer::layer();
    backgroundGauge_->setContentsScale(UIScreen::mainScreen()->scale());
    backgroundGauge_->setFrame(bounds());
    backgroundGauge_->setDelegate(this);
    addSublayer(backgroundGauge_);
    backgroundGauge_->setNeedsDisplay();
    leftBezel_ = imageLayerNamed("g_fuel_left.png", CGPointMake(w / 4, h / 2));
    rightBezel_ = imageLayerNamed("g_fuel_right.png", CGPointMake(3 * w / 4, h / 2));
    addSublayer(leftBezel_);
    addSublayer(rightBezel_);
    gaugeWarning_ = WarningLayer::layerWithSize(84, "");
    gaugeWarning_->addLogoNamed("fuel.png");
    gaugeWarning_->setPosition(CGPointMake(w / 2, h / 2));
    addSublayer(gaugeWarning_);

    struct Text {
        Ref<CATextLayer>& layer;
        const char* text;
        double width;
        CGPoint centre;
    };
    const Text texts[] = {
        {leftCapLabel_, "1/1", 25, {18, h / 2}},
        {rightCapLabel_, "1/1", 25, {w - 18, h / 2}},
        {leftLabel_, "Left", 50, {w / 4, 0.75 * h}},
        {rightLabel_, "Right", 50, {3 * w / 4, 0.75 * h}},
    };
    for (const Text& text : texts) {
        text.layer = GaugeStyle::gaugeTextLayer(text.text, text.width, 20, 16, GaugeStyle::captionColor(),
                                                kCAAlignmentCenter);
        text.layer->setPosition(text.centre);
        addSublayer(text.layer);
    }
    for (auto* label : {&leftNoValueLabel_, &rightNoValueLabel_}) {
        *label = GaugeStyle::gaugeTextLayer(GaugeStyle::kNoValueText, 50, 36, 32, GaugeStyle::valueColor(),
                                            kCAAlignmentCenter);
        (*label)->setHidden(true);
        addSublayer(*label);
    }
    // Between the frames' quarter ticks, so that the dash is not read as one.
    leftNoValueLabel_->setPosition(CGPointMake(w / 2 - kCentreGap - 0.375 * kBarLength, h / 2));
    rightNoValueLabel_->setPosition(CGPointMake(w / 2 + kCentreGap + 0.375 * kBarLength, h / 2));
}

void FuelTanksLayer::registerInManager(GaugeManager* manager)
{
    registerInGaugeManager(manager, "left-tank");
    registerInGaugeManager(manager, "right-tank");
}

bool FuelTanksLayer::store(float value, float& tank, CATextLayer* noValueLabel)
{
    if (value == tank || (std::isnan(value) && std::isnan(tank)))
        return false;
    tank = value;
    noValueLabel->setHidden(!std::isnan(value));
    return true;
}

void FuelTanksLayer::setGaugeValue(float value, const std::string& key)
{
    bool changed = false;
    if (key == "left-tank")
        changed = store(value, leftTankValue_, leftNoValueLabel_.get());
    else if (key == "right-tank")
        changed = store(value, rightTankValue_, rightNoValueLabel_.get());
    if (changed)
        backgroundGauge_->setNeedsDisplay();
    // A sum with a tank without data is no data: no warning from it.
    gaugeWarning_->setWarnMode(leftTankValue_ + rightTankValue_ < kLowFuel ? 1 : 0);
}

CGRect FuelTanksLayer::leftBarRect() const
{
    const double length = std::isnan(leftTankValue_) ? 0 : kBarLength * leftTankValue_;
    const CGRect b = bounds();
    return CGRectMake(b.size.width / 2 - kCentreGap - length, b.size.height / 2 - kBarHeight / 2, length, kBarHeight);
}

CGRect FuelTanksLayer::rightBarRect() const
{
    const double length = std::isnan(rightTankValue_) ? 0 : kBarLength * rightTankValue_;
    const CGRect b = bounds();
    return CGRectMake(b.size.width / 2 + kCentreGap, b.size.height / 2 - kBarHeight / 2, length, kBarHeight);
}

void FuelTanksLayer::drawLayerInContext(CALayer*, CGContextRef context)
{
    GaugeStyle::fillColor()->setFillInContext(context);
    for (const CGRect bar : {leftBarRect(), rightBarRect()})
        if (bar.size.width > 0)
            CGContextFillRect(context, bar);
}
