#include "app/instruments/RotatingLayer.h"

#include <cmath>

#include "platform/ui/UIDevice.h"

Ref<RotatingLayer> RotatingLayer::rotationLayer()
{
    Ref<RotatingLayer> layer(new RotatingLayer);
    const bool tablet = UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad;
    layer->setupComposite(360, tablet ? 400 : 200);
    layer->setDrawnBackgroundColor(nullptr);
    layer->setFrameColor(nullptr);
    layer->setMasksToBounds(true);
    return layer;
}

void RotatingLayer::embedPitch(PitchContainerLayer* container)
{
    const CGSize size = bounds().size;
    Ref<NeutralPitchMarker> marker = NeutralPitchMarker::layerWithHeight(20, size.width);
    container->setPosition({size.width / 2, size.height / 2});
    marker->setPosition({size.width / 2, size.height / 2});
    pitchScale_ = container;
    addSublayer(Ref<CALayer>(container));
    addSublayer(marker);
}

void RotatingLayer::setPitch(double pitch, double roll)
{
    if (pitchScale_ && !std::isnan(roll))
        setLayerRotation(pitchScale_, roll * (-M_PI / 180));
    if (pitchScale_)
        pitchScale_->setPitch(pitch);
}

void RotatingLayer::drawContent(CGContextRef c)
{
    const double W = bounds().size.width, H = bounds().size.height;
    CGContextSetRGBFillColor(c, 1, 1, 1, 1);
    CGContextMoveToPoint(c, W / 2, H / 2 + 0.9 * H / 2);
    CGContextAddLineToPoint(c, W / 2 - 6, H / 2 + 0.82 * H / 2);
    CGContextAddLineToPoint(c, W / 2 + 6, H / 2 + 0.82 * H / 2);
    CGContextClosePath(c);
    CGContextFillPath(c);
}
