#pragma once

#include "platform/graphics/CGContext.h"

class CALayer;

// Paints a layer tree into a drawing context, back to front: per layer the
// background, the contents picture, the delegate's drawing and the sublayers
// (clipped to the bounds, rounded by the corner radius, when the layer masks
// to them), then the border; hidden layers are skipped and a translucent
// layer's whole subtree is faded as one. Knows nothing of where the frames
// go, so any back end can show them.
class LayerCompositor {
public:
    // The context's user space is the layer's superlayer's bounds space (y down).
    static void renderLayer(CALayer* layer, CGContextRef context);
    // The context's user space is the layer's own bounds space; its opacity and
    // hidden flag are not consulted (the layer is the picture's subject).
    static void renderContents(CALayer* layer, CGContextRef context);

private:
    static void renderFaded(CALayer* layer, CGContextRef context, double opacity);
};
