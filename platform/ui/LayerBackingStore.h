#pragma once

#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGGeometry.h"

class CALayer;

// A layer's own drawing (its delegate's or its class's drawInContext), kept
// as a picture between frames so that a layer that only moves, turns or
// fades is composited again without being drawn again. The picture is made
// in the pixels of the context it is first composited into, with that
// context's transform, so that a layer composited where it was drawn shows
// exactly the pixels a direct drawing would; moved by whole pixels it is
// copied, otherwise laid over the target through the new transform.
//
// Main thread only, like its layer.
class LayerBackingStore {
public:
    LayerBackingStore() = default;
    ~LayerBackingStore();
    LayerBackingStore(const LayerBackingStore&) = delete;
    LayerBackingStore& operator=(const LayerBackingStore&) = delete;

    // Shows the layer's drawing in the context, whose user space is the
    // layer's bounds space, clipped to its bounds. The layer draws again
    // first when it is marked as needing display, when its bounds (what they
    // show, not only their size) or contents scale changed since it last
    // drew, or when the context's
    // resolution (device pixels per point of the layer's superlayer, its own
    // transform left out) is another. Contexts that are not bitmaps, and
    // pictures too large to keep, get the drawing directly.
    void composite(CALayer* layer, CGContextRef context, double resolution);

    // Drops the picture (the layer draws again when next composited).
    void discard();

private:
    bool fits(const CALayer* layer, double resolution) const;
    void redraw(CALayer* layer, CGContextRef context, double resolution);
    void show(CGContextRef context) const;

    CGImageRef picture_ = nullptr;
    // Where the picture was drawn: the transform from the layer's bounds
    // space to the target's pixels, and the picture's pixel rectangle there.
    CGAffineTransform drawnTransform_ = CGAffineTransformIdentity;
    CGRect pixelRect_ = CGRectZero;
    CGRect bounds_ = CGRectZero;
    double contentsScale_ = 0, resolution_ = 0;
};
