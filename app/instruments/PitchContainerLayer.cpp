#include "app/instruments/PitchContainerLayer.h"

#include <cmath>
#include <cstdlib>

#include "platform/ui/UIDevice.h"

namespace {

bool tablet() { return UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad; }

}  // namespace

Ref<PitchContainerLayer> PitchContainerLayer::pitchContainer()
{
    Ref<PitchContainerLayer> layer(new PitchContainerLayer);
    layer->setupComposite(360, tablet() ? 400 : 200);
    layer->setDrawnBackgroundColor(nullptr);
    layer->setFrameColor(nullptr);
    layer->setMasksToBounds(true);
    return layer;
}

void PitchContainerLayer::embedScale(PitchLayer* pitchLayer)
{
    const CGSize size = bounds().size;
    Ref<AbstractLayer> window = AbstractLayer::layerWithHeight(size.height, tablet() ? 305 : 245);
    window->setPosition({size.width / 2, size.height / 2});
    addSublayer(window);
    pitchLayer->setPosition({window->bounds().size.width / 2, window->bounds().size.height / 2});
    window->addSublayer(Ref<CALayer>(pitchLayer));
    posX_ = static_cast<float>(size.width / 2);
    posY_ = static_cast<float>(size.height / 2);
    step_ = static_cast<float>(pitchLayer->bounds().size.height / 180);
    pitchLayer_ = pitchLayer;
}

void PitchContainerLayer::setPitch(double pitch)
{
    if (pitchLayer_)
        pitchLayer_->setPitchValue(static_cast<float>(pitch));
}

void PitchContainerLayer::drawContent(CGContextRef c)
{
    const double W = bounds().size.width, H = bounds().size.height, R = H / 2;
    const int limit = tablet() ? 60 : 40;
    CGContextSetRGBStrokeColor(c, 1, 1, 1, 1);
    CGContextSetRGBFillColor(c, 1, 1, 1, 1);
    for (int a = -limit; a <= limit; a += 10) {
        if (a == 0)
            continue;
        const double theta = (a + 90) * M_PI / 180;
        const bool major = std::abs(a) % 30 == 0;
        const double from = major ? R : 0.97 * R;
        CGContextSetLineWidth(c, major ? 2.5 : 1.5);
        CGContextMoveToPoint(c, W / 2 + from * std::cos(theta), H / 2 + from * std::sin(theta));
        CGContextAddLineToPoint(c, W / 2 + 0.9 * R * std::cos(theta), H / 2 + 0.9 * R * std::sin(theta));
        CGContextStrokePath(c);
    }
    CGContextMoveToPoint(c, W / 2, H / 2 + 0.9 * R);
    CGContextAddLineToPoint(c, W / 2 - 6, H / 2 + 0.97 * R);
    CGContextAddLineToPoint(c, W / 2 + 6, H / 2 + 0.97 * R);
    CGContextClosePath(c);
    CGContextFillPath(c);
}
