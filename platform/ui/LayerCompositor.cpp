#include "platform/ui/LayerCompositor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/ui/CALayer.h"
#include "platform/ui/UIFlatStyle.h"
#include "platform/ui/UIGraphics.h"
#include "platform/ui/UIImage.h"

void LayerCompositor::renderLayer(CALayer* layer, CGContextRef context)
{
    if (!layer || !context || layer->isHidden() || layer->opacity() <= 0)
        return;
    const CGRect bounds = layer->bounds();
    const CGPoint anchor = layer->anchorPoint(), position = layer->position();
    CGContextSaveGState(context);
    CGContextTranslateCTM(context, position.x, position.y);
    CGContextConcatCTM(context, layer->affineTransform());
    CGContextTranslateCTM(context, -anchor.x * bounds.size.width - bounds.origin.x,
                          -anchor.y * bounds.size.height - bounds.origin.y);
    if (layer->opacity() < 1)
        renderFaded(layer, context, layer->opacity());
    else
        renderContents(layer, context);
    CGContextRestoreGState(context);
}

void LayerCompositor::renderContents(CALayer* layer, CGContextRef context)
{
    if (!layer || !context)
        return;
    const CGRect bounds = layer->bounds();
    const double radius = layer->cornerRadius();
    if (UIColor* background = layer->backgroundColor(); background && background->alpha() > 0) {
        background->setFillInContext(context);
        UIFlatStyle::addRoundedRect(context, bounds, radius);
        CGContextFillPath(context);
    }
    CGContextSaveGState(context);
    if (layer->masksToBounds()) {
        UIFlatStyle::addRoundedRect(context, bounds, radius);
        CGContextClip(context);
    }
    if (UIImage* contents = layer->contents())
        UIGraphicsDrawImageTopDown(context, bounds, contents->CGImage());
    CGContextSaveGState(context);
    CGContextClipToRect(context, bounds);
    layer->displayInContext(context);
    CGContextRestoreGState(context);
    for (const auto& sublayer : layer->sublayers())
        renderLayer(sublayer.get(), context);
    CGContextRestoreGState(context);
    const double width = layer->borderWidth();
    if (UIColor* border = layer->borderColor(); border && width > 0) {
        CGContextSetRGBStrokeColor(context, border->red(), border->green(), border->blue(), border->alpha());
        CGContextSetLineWidth(context, width);
        UIFlatStyle::addRoundedRect(context, CGRectInset(bounds, width / 2, width / 2), std::max(0.0, radius - width / 2));
        CGContextStrokePath(context);
    }
}

// The subtree is painted alone into a picture the size of the target, in the
// same device space, then every pixel is faded (premultiplied, so all four
// channels scale) and the picture laid over the target through its clip.
void LayerCompositor::renderFaded(CALayer* layer, CGContextRef context, double opacity)
{
    const std::size_t width = CGBitmapContextGetWidth(context), height = CGBitmapContextGetHeight(context);
    CGContextRef group = CGBitmapContextCreate(nullptr, width, height, 8, 0, nullptr,
                                               kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
    if (!group)
        return;
    const CGAffineTransform ctm = CGContextGetCTM(context);
    CGContextConcatCTM(group, ctm);
    renderContents(layer, group);
    auto* bytes = static_cast<uint8_t*>(CGBitmapContextGetData(group));
    const std::size_t rowBytes = CGBitmapContextGetBytesPerRow(group);
    for (std::size_t row = 0; row < height; ++row)
        for (std::size_t i = 0; i < width * 4; ++i) {
            uint8_t& byte = bytes[row * rowBytes + i];
            byte = static_cast<uint8_t>(std::lround(byte * opacity));
        }
    CGImageRef picture = CGBitmapContextCreateImage(group);
    CGContextRelease(group);
    CGContextSaveGState(context);
    CGContextConcatCTM(context, CGAffineTransformInvert(ctm));
    CGContextDrawImage(context, CGRectMake(0, 0, static_cast<CGFloat>(width), static_cast<CGFloat>(height)), picture);
    CGContextRestoreGState(context);
    CGImageRelease(picture);
}
