#include "app/instruments/MarkerLayer.h"

#include <cstdio>

#include "app/instruments/LayerText.h"

Ref<MarkerLayer> MarkerLayer::layerWithMode(int mode, double width, double height)
{
    Ref<MarkerLayer> layer(new MarkerLayer);
    layer->setupMarker(mode, width, height);
    return layer;
}

void MarkerLayer::setupMarker(int mode, double width, double height)
{
    setupComposite(height, width);
    setMode(mode);
    makePathIfNeeded();
}

MarkerLayer::~MarkerLayer()
{
    if (path_)
        CGPathRelease(path_);
}

void MarkerLayer::setMode(int mode)
{
    mode_.store(mode);
    setNeedsDisplay();
}

void MarkerLayer::setValue(float value)
{
    value_ = value;
    setNeedsDisplay();
}

void MarkerLayer::makePathIfNeeded()
{
    if (path_)
        return;
    const double W = bounds().size.width, H = bounds().size.height, ex = 0.05 * W, ey = 0.05 * H;
    std::vector<CGPoint> points;
    switch (mode()) {
    case 0:
        points = {{W - ex, 0.5 * H}, {0.875 * W - ex, 0.625 * H}, {0.875 * W - ex, H - ey}, {ex, H - ey},
                  {ex, ey}, {0.875 * W - ex, ey}, {0.875 * W - ex, 0.375 * H}};
        break;
    case 1:
        points = {{ex, 0.5 * H}, {ex + 0.125 * W, 0.625 * H}, {ex + 0.125 * W, H - ey}, {W - ex, H - ey},
                  {W - ex, ey}, {ex + 0.125 * W, ey}, {ex + 0.125 * W, 0.375 * H}};
        break;
    case 2:
        points = {{0.5 * W, H - ey}, {0.625 * W, 0.875 * H - ey}, {W - ex, 0.875 * H - ey}, {W - ex, ey},
                  {ex, ey}, {ex, 0.875 * H - ey}, {0.375 * W, 0.875 * H - ey}};
        break;
    case 3:
        points = {{0.5 * W, ey}, {0.625 * W, ey + 0.125 * H}, {W - ex, ey + 0.125 * H}, {W - ex, H - ey},
                  {ex, H - ey}, {ex, ey + 0.125 * H}, {0.375 * W, ey + 0.125 * H}};
        break;
    default:
        break;
    }
    path_ = CGPathCreateMutable();
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i == 0)
            CGPathMoveToPoint(path_, nullptr, points[i].x, points[i].y);
        else
            CGPathAddLineToPoint(path_, nullptr, points[i].x, points[i].y);
    }
    if (!points.empty())
        CGPathCloseSubpath(path_);
}

void MarkerLayer::embedInLayer(CALayer* host)
{
    const CGSize h = host->bounds().size;
    switch (mode()) {
    case 0:
        setAnchorPoint({1, 0.5});
        setPosition({h.width - 2, h.height / 2});
        break;
    case 1:
        setAnchorPoint({0, 0.5});
        setPosition({2, h.height / 2});
        break;
    case 2:
        setAnchorPoint({0.5, 0});
        setPosition({h.width / 2, 5});
        break;
    case 3:
        setAnchorPoint({0, 0});
        setPosition({0, 0});
        break;
    default:
        break;
    }
    host->addSublayer(Ref<CALayer>(this));
}

void MarkerLayer::drawBackground(CGContextRef context)
{
    CGContextSetRGBStrokeColor(context, 1, 1, 1, 1);
    CGContextSetLineWidth(context, 3);
    CGContextAddPath(context, path_);
    CGContextStrokePath(context);
    if (drawnBackgroundColor()) {
        CGContextSetRGBFillColor(context, 0, 0, 0, 1);
        CGContextAddPath(context, path_);
        CGContextFillPath(context);
    }
}

void MarkerLayer::drawContent(CGContextRef context)
{
    char text[32];
    const double H = bounds().size.height;
    CGContextSetRGBFillColor(context, 1, 1, 1, 1);
    switch (mode()) {
    case 0:
    case 1:
        std::snprintf(text, sizeof text, "%.0f", static_cast<double>(value_));
        LayerText::showText(context, text, "Futura-Medium", 18, mode() == 0 ? 2 : 12, H / 2 - 5.4);
        break;
    case 2:
    case 3:
        std::snprintf(text, sizeof text, "%03.0f", static_cast<double>(value_));
        LayerText::showText(context, text, "Futura-Medium", 18, 8, 4);
        break;
    default:
        break;
    }
}

void MarkerLayer::drawFrame(CGContextRef context)
{
    if (!frameColor())
        return;
    CGContextSetRGBStrokeColor(context, 0, 0, 0, 1);
    CGContextSetLineWidth(context, 1);
    CGContextAddPath(context, path_);
    CGContextStrokePath(context);
}
