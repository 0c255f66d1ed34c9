#include "app/instruments/CompositableLayer.h"

#include "app/instruments/LayerText.h"

Ref<CompositableLayer> CompositableLayer::layerWithHeight(double height, double width)
{
    Ref<CompositableLayer> layer(new CompositableLayer);
    layer->setupComposite(height, width);
    return layer;
}

void CompositableLayer::setupComposite(double height, double width)
{
    setupWithHeight(height, width, nullptr);
    background_ = UIColor::colorWithWhite(0.0, 0.45);
    frame_ = UIColor::colorWithWhite(1.0, 0.95);
    setNeedsDisplay();
}

void CompositableLayer::setDrawnBackgroundColor(Ref<UIColor> color)
{
    background_ = std::move(color);
    setNeedsDisplay();
}

void CompositableLayer::setFrameColor(Ref<UIColor> color)
{
    frame_ = std::move(color);
    setNeedsDisplay();
}

void CompositableLayer::drawInContext(CGContextRef context)
{
    CALayer::drawInContext(context);
    CGContextSaveGState(context);
    CGContextConcatCTM(context, CGAffineTransform{1, 0, 0, -1, 0, bounds().size.height});
    drawBackground(context);
    drawContent(context);
    drawFrame(context);
    CGContextRestoreGState(context);
}

void CompositableLayer::drawBackground(CGContextRef context)
{
    if (!background_)
        return;
    background_->setFillInContext(context);
    CGContextFillRect(context, bounds());
}

void CompositableLayer::drawContent(CGContextRef) {}

void CompositableLayer::drawFrame(CGContextRef context)
{
    if (!frame_)
        return;
    frame_->setStrokeInContext(context);
    CGContextSetLineWidth(context, 3);
    CGContextStrokeRect(context, bounds());
}

double CompositableLayer::widthForString(std::string_view text, const char* fontName, double size)
{
    return LayerText::widthForString(text, fontName, size);
}
