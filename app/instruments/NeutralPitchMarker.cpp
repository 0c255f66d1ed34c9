#include "app/instruments/NeutralPitchMarker.h"

#include <cmath>

Ref<NeutralPitchMarker> NeutralPitchMarker::layerWithHeight(double height, double width)
{
    Ref<NeutralPitchMarker> layer(new NeutralPitchMarker);
    layer->setupComposite(height, width);
    layer->setDrawnBackgroundColor(nullptr);
    layer->setFrameColor(nullptr);
    return layer;
}

void NeutralPitchMarker::drawContent(CGContextRef c)
{
    const double W = bounds().size.width, cy = bounds().size.height / 2;
    for (const int side : {1, -1}) {
        const double x0 = side > 0 ? 0 : W;
        CGContextMoveToPoint(c, x0 + side * 3, cy - 3);
        CGContextAddLineToPoint(c, x0 + side * 24, cy - 3);
        CGContextAddLineToPoint(c, x0 + side * 30, cy);
        CGContextAddLineToPoint(c, x0 + side * 24, cy + 3);
        CGContextAddLineToPoint(c, x0 + side * 3, cy + 3);
        CGContextClosePath(c);
    }
    CGContextAddEllipseInRect(c, CGRectMake(W / 2 - 5, cy - 5, 10, 10));
    CGContextSetRGBFillColor(c, 1, 1, 0, 1);
    CGContextSetRGBStrokeColor(c, 0, 0, 0, 1);
    CGContextDrawPath(c, kCGPathFillStroke);
}
