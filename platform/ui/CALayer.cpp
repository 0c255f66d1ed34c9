#include "platform/ui/CALayer.h"

#include <algorithm>

#include "platform/foundation/NSDictionary.h"
#include "platform/ui/LayerCompositor.h"
#include "platform/ui/UIImage.h"

Ref<CALayer> CALayer::layer() { return Ref<CALayer>(new CALayer); }

CALayer::~CALayer()
{
    for (const auto& sublayer : sublayers_)
        sublayer->superlayer_ = nullptr;
}

CGRect CALayer::frame() const
{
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
    needsDisplayRect_ = CGRectUnion(needsDisplayRect_, rect);
}

bool CALayer::containsPoint(CGPoint point) const noexcept { return CGRectContainsPoint(bounds_, point); }

CALayer* CALayer::hitTest(CGPoint point)
{
    if (hidden_)
        return nullptr;
    const CGRect frame = this->frame();
    const CGPoint inBounds {point.x - frame.origin.x + bounds_.origin.x, point.y - frame.origin.y + bounds_.origin.y};
    if (masksToBounds_ && !containsPoint(inBounds))
        return nullptr;
    for (auto it = sublayers_.rbegin(); it != sublayers_.rend(); ++it)
        if (CALayer* hit = (*it)->hitTest(inBounds))
            return hit;
    return containsPoint(inBounds) ? this : nullptr;
}

void CALayer::drawInContext(CGContextRef context)
{
    needsDisplay_ = false;
    needsDisplayRect_ = CGRectNull;
    if (delegate_)
        delegate_->drawLayerInContext(this, context);
}

void CALayer::renderInContext(CGContextRef context) { LayerCompositor::renderContents(this, context); }
