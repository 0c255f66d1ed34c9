#include "app/instruments/CompassRulerLayer.h"

#include <cmath>
#include <cstdint>

#include "app/instruments/LayerText.h"
#include "platform/diagnostics/Diagnostics.h"

Ref<CompassRulerLayer> CompassRulerLayer::layerWithHeight(double height, double width)
{
    Ref<CompassRulerLayer> layer(new CompassRulerLayer);
    layer->setupComposite(height, width);
    for (int i = 0; i < kNumEntries; ++i) {
        const int degrees = 5 * i;
        std::string label;
        if (degrees % 90 == 0)
            label = std::string(1, "NESW"[degrees / 90]);
        else if (degrees % 10 == 0)
            label = std::to_string(degrees);
        layer->markers_.push_back(label);
        layer->markersValues_.push_back(static_cast<float>(degrees));
        layer->markersSizes_.push_back(
            static_cast<float>(widthForString(label, layer->fontName_.c_str(), layer->fontSize_)));
    }
    layer->setAnchorPoint({0.5, 0});
    return layer;
}

void CompassRulerLayer::updateMarkersWithDeclination(double declination)
{
    declinationKnown_ = std::isfinite(declination);
    const double d = declinationKnown_ ? declination : 0;
    if (std::fabs(d - currentDeclination_) <= 0.5)
        return;
    for (int i = 0; i < kNumEntries; ++i)
        markersValues_[static_cast<std::size_t>(i)] = static_cast<float>(d + 5 * i);
    currentDeclination_ = d;
    value_ = -1;  // redrawn at the next heading
    Diagnostics::reportFormat(Diagnostics::Level::info, "app.instruments", "New declination is %.01f", d);
}

void CompassRulerLayer::setCameraAngle(float angle)
{
    setFrameColor(nullptr);
    cameraAngle_ = angle;
    pixelsPerDegree_ = static_cast<float>(bounds().size.width / angle);
    setNeedsDisplay();
}

void CompassRulerLayer::setValue(float value)
{
    if (value == value_ || !std::isfinite(value))
        return;
    value_ = value;
    setNeedsDisplay();
}

std::vector<CompassRulerLayer::PlacedMark> CompassRulerLayer::placedMarks() const
{
    std::vector<PlacedMark> placed;
    if (!xRenderer_)
        return placed;
    float positions[kNumEntries] = {};
    uint8_t visible[kNumEntries] = {};
    if (!xRenderer_->updateHeadings(kNumEntries, markersValues_.data(), positions, visible))
        return placed;
    const double W = bounds().size.width, H = bounds().size.height;
    for (std::size_t i = 0; i < kNumEntries; ++i) {
        if (!visible[i] || !std::isfinite(positions[i]))
            continue;
        const std::string& label = markers_[i];
        double end = 0.8 * H;
        if (label.size() == 1 || (label.size() > 1 && std::fmod(markersValues_[i] - currentDeclination_, 10) != 5))
            end = 0.65 * H;
        placed.push_back({label, W * positions[i], end});
    }
    return placed;
}

void CompassRulerLayer::drawContent(CGContextRef c)
{
    const double W = bounds().size.width, H = bounds().size.height;
    CGContextSetRGBStrokeColor(c, 1, 1, 1, 1);
    CGContextSetRGBFillColor(c, 1, 1, 1, 1);
    if (!xRenderer_) {
        CGContextSetLineWidth(c, 1.5);
        for (double e = std::floor((value_ - cameraAngle_ / 2) / 5) * 5; e <= std::ceil((value_ + cameraAngle_ / 2) / 5) * 5;
             e += 5) {
            const double x = W / 2 + pixelsPerDegree_ * (e - value_);
            CGContextMoveToPoint(c, x, 0.97 * H);
            CGContextAddLineToPoint(c, x, 0.85 * H);
        }
        CGContextStrokePath(c);
        return;
    }
    for (const PlacedMark& mark : placedMarks()) {
        CGContextSetLineWidth(c, mark.label.size() == 1 ? 2.5 : 1.5);
        CGContextMoveToPoint(c, mark.x, 0.99 * H);
        CGContextAddLineToPoint(c, mark.x, mark.tickEnd);
        CGContextStrokePath(c);
        if (!mark.label.empty())
            LayerText::showText(c, mark.label, fontName_.c_str(), fontSize_,
                                mark.x - LayerText::widthForString(mark.label, fontName_.c_str(), fontSize_) / 2, 5);
    }
}
