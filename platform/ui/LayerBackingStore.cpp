#include "platform/ui/LayerBackingStore.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/CGImage.h"
#include "platform/ui/CALayer.h"

namespace {

// Beyond this many pixels a picture costs more memory than redrawing costs time.
constexpr double kLargestPicture = 32.0 * 1024 * 1024;

// The pixel rectangle that holds the rectangle once transformed.
CGRect pixelsCovering(CGRect rect, CGAffineTransform transform)
{
    const CGPoint corners[] = {
        CGPointApplyAffineTransform(rect.origin, transform),
        CGPointApplyAffineTransform({rect.origin.x + rect.size.width, rect.origin.y}, transform),
        CGPointApplyAffineTransform({rect.origin.x, rect.origin.y + rect.size.height}, transform),
        CGPointApplyAffineTransform({rect.origin.x + rect.size.width, rect.origin.y + rect.size.height}, transform),
    };
    double left = corners[0].x, right = left, bottom = corners[0].y, top = bottom;
    for (const CGPoint& p : corners) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        bottom = std::min(bottom, p.y);
        top = std::max(top, p.y);
    }
    return CGRectIntegral(CGRectMake(left, bottom, right - left, top - bottom));
}

bool wholePixels(double value) { return std::abs(value - std::round(value)) < 1e-6; }

void drawDirectly(CALayer* layer, CGContextRef context)
{
    CGContextSaveGState(context);
    CGContextClipToRect(context, layer->bounds());
    layer->drawInContext(context);
    CGContextRestoreGState(context);
}

}  // namespace

LayerBackingStore::~LayerBackingStore() { discard(); }

void LayerBackingStore::discard()
{
    CGImageRelease(picture_);
    picture_ = nullptr;
}

void LayerBackingStore::composite(CALayer* layer, CGContextRef context, double resolution)
{
    if (!CGBitmapContextGetData(context)) {
        discard();
        drawDirectly(layer, context);
        return;
    }
    if (layer->needsDisplay() || !fits(layer, resolution))
        redraw(layer, context, resolution);
    if (picture_)
        show(context);
    else
        drawDirectly(layer, context);
}

bool LayerBackingStore::fits(const CALayer* layer, double resolution) const
{
    return picture_ && CGRectEqualToRect(layer->bounds(), bounds_) && layer->contentsScale() == contentsScale_ &&
           std::abs(resolution - resolution_) <= 1e-9 * std::max(resolution, resolution_);
}

void LayerBackingStore::redraw(CALayer* layer, CGContextRef context, double resolution)
{
    discard();
    const CGRect bounds = layer->bounds();
    const CGAffineTransform transform = CGContextGetCTM(context);
    const CGRect pixels = pixelsCovering(bounds, transform);
    if (pixels.size.width <= 0 || pixels.size.height <= 0 ||
        pixels.size.width * pixels.size.height > kLargestPicture)
        return;
    CGContextRef canvas = CGBitmapContextCreate(nullptr, static_cast<std::size_t>(pixels.size.width),
                                                static_cast<std::size_t>(pixels.size.height), 8, 0, nullptr,
                                                kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
    if (!canvas)
        return;
    // The target's pixel grid, shifted to the picture's corner.
    CGContextTranslateCTM(canvas, -pixels.origin.x, -pixels.origin.y);
    CGContextConcatCTM(canvas, transform);
    CGContextClipToRect(canvas, bounds);
    layer->drawInContext(canvas);
    picture_ = CGBitmapContextCreateImage(canvas);
    CGContextRelease(canvas);
    drawnTransform_ = transform;
    pixelRect_ = pixels;
    bounds_ = bounds;
    contentsScale_ = layer->contentsScale();
    resolution_ = resolution;
}

void LayerBackingStore::show(CGContextRef context) const
{
    const CGAffineTransform now = CGContextGetCTM(context);
    // From the pixels the picture was drawn in to the target's pixels now.
    const CGAffineTransform move = CGAffineTransformConcat(CGAffineTransformInvert(drawnTransform_), now);
    CGContextSaveGState(context);
    if (std::abs(move.a - 1) < 1e-9 && std::abs(move.b) < 1e-9 && std::abs(move.c) < 1e-9 &&
        std::abs(move.d - 1) < 1e-9 && wholePixels(move.tx) && wholePixels(move.ty)) {
        // Moved by whole pixels: copied as drawn.
        CGContextConcatCTM(context, CGAffineTransformInvert(now));
        CGContextDrawImage(context, CGRectOffset(pixelRect_, std::round(move.tx), std::round(move.ty)), picture_);
    } else {
        CGContextConcatCTM(context, CGAffineTransformInvert(drawnTransform_));
        CGContextDrawImage(context, pixelRect_, picture_);
    }
    CGContextRestoreGState(context);
}
