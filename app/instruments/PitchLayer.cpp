#include "app/instruments/PitchLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/instruments/LayerText.h"
#include "platform/ui/UIDevice.h"

Ref<PitchLayer> PitchLayer::pitchLayer()
{
    Ref<PitchLayer> layer(new PitchLayer);
    layer->setupComposite(1024, 140);
    layer->setDrawnBackgroundColor(nullptr);
    layer->setFrameColor(nullptr);
    layer->isIPad_ = UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad;
    return layer;
}

void PitchLayer::setPitchValue(float pitch)
{
    if (!std::isfinite(pitch) || pitch == pitchValue_)
        return;
    pitchValue_ = pitch;
    setNeedsDisplay();
}

std::vector<PitchLayer::Rung> PitchLayer::rungs() const
{
    std::vector<Rung> all;
    const double H = bounds().size.height;
    const double k = std::tan(camAngle_ / 2 * M_PI / 180);
    const int n = static_cast<int>(pitchValue_) / 10;
    const float top = std::min(90, (n + 2) * 10), bottom = std::max(-90, (n - 2) * 10);
    for (float a = top; a >= bottom; a -= 2.5f) {
        const double d = a - pitchValue_;
        if (d > 89.9)
            continue;
        const double offset = viewBounds_.size.height / 2 * std::tan(d * M_PI / 180) / k;
        if (std::fabs(offset) > 300)
            continue;
        RungKind kind = RungKind::quarter;
        if (a == 0)
            kind = RungKind::horizon;
        else if (std::fmod(a, 10) == 0)
            kind = RungKind::ten;
        else if (std::fmod(a, 5) == 0)
            kind = RungKind::five;
        else if (!isIPad_)
            continue;  // the 2.5 steps only on a tablet
        all.push_back({a, H / 2 + offset, kind});
    }
    return all;
}

void PitchLayer::drawContent(CGContextRef c)
{
    const double W = bounds().size.width;
    CGContextSetRGBStrokeColor(c, 1, 1, 1, 1);
    CGContextSetRGBFillColor(c, 1, 1, 1, 1);
    for (const Rung& r : rungs()) {
        double from = 0.35, to = 0.65, width = 1.3;
        switch (r.kind) {
        case RungKind::horizon: {
            const CGFloat dash[] = {10, 4};
            CGContextSaveGState(c);
            CGContextSetLineDash(c, 0, dash, 2);
            CGContextSetLineWidth(c, 4);
            CGContextMoveToPoint(c, 0, r.y);
            CGContextAddLineToPoint(c, W, r.y);
            CGContextStrokePath(c);
            CGContextRestoreGState(c);
            continue;
        }
        case RungKind::ten:
            from = 0.25, to = 0.75, width = 2;
            break;
        case RungKind::five:
            from = 0.3, to = 0.7;
            break;
        case RungKind::quarter:
            break;
        }
        if (r.kind != RungKind::quarter) {
            char label[16];
            std::snprintf(label, sizeof label, "% 3i", static_cast<int>(r.angle));
            LayerText::showText(c, label, "Futura-Medium", 18, 0, r.y - 6);
            LayerText::showText(c, label, "Futura-Medium", 18, W - 28, r.y - 6);
        }
        CGContextSetLineWidth(c, width);
        CGContextMoveToPoint(c, from * W, r.y);
        CGContextAddLineToPoint(c, to * W, r.y);
        CGContextStrokePath(c);
    }
    pitchStep_ = static_cast<float>(bounds().size.height / 180);
}
