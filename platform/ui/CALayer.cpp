/*
 * Keeps the layer tree, its geometry and its redraw marks, and puts a layer's own content into a
 * context. Parents own their sublayers, while the link back is a bare pointer that each change of
 * the tree must keep in step. Marks gather in one rectangle until drawInContext() clears them;
 * displayInContext() uses that rectangle to renew only part of a kept picture.
 */
#include "platform/ui/CALayer.h"

#include <algorithm>

#include "platform/foundation/NSDictionary.h"
#include "platform/ui/LayerCompositor.h"
#include "platform/ui/UIGraphics.h"
#include "platform/ui/UIImage.h"

namespace {

// The part of `a` inside `b` (both standard); empty when they do not meet.
CGRect overlapOf(CGRect a, CGRect b)
{
    a = CGRectStandardize(a);
    const CGFloat x0 = std::max(a.origin.x, b.origin.x), y0 = std::max(a.origin.y, b.origin.y);
    const CGFloat x1 = std::min(CGRectGetMaxX(a), CGRectGetMaxX(b)), y1 = std::min(CGRectGetMaxY(a), CGRectGetMaxY(b));
    // Negative extents become 0: spans 0–10 and 20–30 give x0 = 20, x1 = 10 and width 0.
    return CGRectMake(x0, y0, std::max<CGFloat>(0, x1 - x0), std::max<CGFloat>(0, y1 - y0));
}

}  // namespace

Ref<CALayer> CALayer::layer() { return Ref<CALayer>(new CALayer); }

CALayer::~CALayer()
{
    for (const auto& sublayer : sublayers_)
        sublayer->superlayer_ = nullptr;
    CGContextRelease(keptDrawing_);
}

CGRect CALayer::frame() const
{
    // Position (50, 40), size 20 x 10 and a centred anchor give the origin (40, 35); setFrame()
    // solves the same equation for the position.
    return {{position_.x - anchorPoint_.x * bounds_.size.width, position_.y - anchorPoint_.y * bounds_.size.height},
            bounds_.size};
}

void CALayer::setFrame(CGRect frame)
{
    assertMainThread();
    bounds_.size = frame.size;
    position_ = {frame.origin.x + anchorPoint_.x * frame.size.width, frame.origin.y + anchorPoint_.y * frame.size.height};
}

void CALayer::setContents(Ref<UIImage> image)
{
    assertMainThread();
    contents_ = std::move(image);
}

void CALayer::setActions(Ref<NSDictionary> actions)
{
    assertMainThread();
    actions_ = std::move(actions);
}

void CALayer::addSublayer(Ref<CALayer> layer)
{
    assertMainThread();
    insertSublayer(std::move(layer), sublayers_.size());
}

void CALayer::insertSublayer(Ref<CALayer> layer, std::size_t index)
{
    assertMainThread();
    if (!layer || layer.get() == this)
        return;
    Ref<CALayer> keep = layer;
    // Leaving the old parent comes before the index is clamped, since that parent may be this
    // layer. Adding A again to A, B, C asks for index 3, but only two remain, so it lands at 2: B,
    // C, A.
    layer->removeFromSuperlayer();
    layer->superlayer_ = this;
    sublayers_.insert(sublayers_.begin() + static_cast<long>(std::min(index, sublayers_.size())), std::move(layer));
}

void CALayer::removeFromSuperlayer()
{
    assertMainThread();
    CALayer* parent = std::exchange(superlayer_, nullptr);
    if (!parent)
        return;
    Ref<CALayer> keep(this);  // the parent's reference may be the last one
    std::erase(parent->sublayers_, keep);
}

void CALayer::setNeedsDisplayInRect(CGRect rect) noexcept
{
    assertMainThread();
    markNeedsDisplay(rect);
}

void CALayer::markNeedsDisplay(CGRect rect) noexcept
{
    needsDisplay_ = true;
    // The union with a null rectangle is the other one, so the first mark is taken as it is.
    needsDisplayRect_ = CGRectUnion(needsDisplayRect_, rect);
}

bool CALayer::containsPoint(CGPoint point) const noexcept { return CGRectContainsPoint(bounds_, point); }

CALayer* CALayer::hitTest(CGPoint point)
{
    if (hidden_)
        return nullptr;
    const CGRect frame = this->frame();
    // With the frame at (10, 10) and the bounds' origin at (0, 100), the point (15, 20) becomes
    // (5, 110).
    const CGPoint inBounds {point.x - frame.origin.x + bounds_.origin.x, point.y - frame.origin.y + bounds_.origin.y};
    // Without masking the search goes on, as sublayers may reach outside the bounds.
    if (masksToBounds_ && !containsPoint(inBounds))
        return nullptr;
    // Last to first, so the later of two overlapping siblings wins.
    for (auto it = sublayers_.rbegin(); it != sublayers_.rend(); ++it)
        if (CALayer* hit = (*it)->hitTest(inBounds))
            return hit;
    return containsPoint(inBounds) ? this : nullptr;
}

void CALayer::drawInContext(CGContextRef context)
{
    // Cleared before the delegate draws, so a mark it sets while drawing lasts until the next
    // round.
    needsDisplay_ = false;
    needsDisplayRect_ = CGRectNull;
    if (delegate_)
        delegate_->drawLayerInContext(this, context);
}

void CALayer::setKeepsDrawing(bool keeps)
{
    assertMainThread();
    keepsDrawing_ = keeps;
    if (!keeps) {
        CGContextRelease(keptDrawing_);
        keptDrawing_ = nullptr;
    }
}

void CALayer::displayInContext(CGContextRef context)
{
    if (!keepsDrawing_) {
        drawInContext(context);
        return;
    }
    if (!keptDrawing_ || keptSize_.width != bounds_.size.width || keptSize_.height != bounds_.size.height) {
        CGContextRelease(keptDrawing_);
        keptDrawing_ = UIGraphicsCreateTopDownContext(bounds_.size, contentsScale_);
        keptSize_ = bounds_.size;
        // A new picture is blank, so all of it must be drawn, whatever was marked before.
        markNeedsDisplay(bounds_);
    }
    if (!keptDrawing_) {  // a size the drawing stand-in refuses
        drawInContext(context);
        return;
    }
    if (needsDisplay_ && !CGRectIsNull(needsDisplayRect_)) {
        // Worked out before drawInContext(), which resets the marked rectangle.
        const CGRect renewed = overlapOf(needsDisplayRect_, bounds_);
        CGContextSaveGState(keptDrawing_);
        // Puts the bounds' origin at the picture's top left corner.
        CGContextTranslateCTM(keptDrawing_, -bounds_.origin.x, -bounds_.origin.y);
        CGContextClipToRect(keptDrawing_, renewed);
        // Without clearing, translucent content would build up over the old drawing.
        CGContextClearRect(keptDrawing_, renewed);
        drawInContext(keptDrawing_);
        // Drops the shift and the clip, which would otherwise add up in the kept context from one
        // renewal to the next.
        CGContextRestoreGState(keptDrawing_);
    }
    CGImageRef picture = CGBitmapContextCreateImage(keptDrawing_);
    UIGraphicsDrawImageTopDown(context, bounds_, picture);
    CGImageRelease(picture);
}

void CALayer::renderInContext(CGContextRef context) { LayerCompositor::renderContents(this, context); }
