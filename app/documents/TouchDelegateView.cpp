#include "app/documents/TouchDelegateView.h"

CALayer* TouchDelegateView::directChildLayerForPoint(CGPoint point) const
{
    // The view's layer's bounds are the view's coordinates.
    const auto& sublayers = layer()->sublayers();
    for (auto it = sublayers.rbegin(); it != sublayers.rend(); ++it)
        if ((*it)->hitTest(point))
            return it->get();
    return nullptr;
}

void TouchDelegateView::touchesBegan(const UITouchSet& touches)
{
    if (touches.size() != 1) {
        initialPressedLayer_ = nullptr;
        return;
    }
    initialPressedLayer_ = directChildLayerForPoint(touches.front()->locationInView(this));
    if (theDelegate_)
        theDelegate_->touchView_didTouchMoveOnLayer(this, initialPressedLayer_);
}

void TouchDelegateView::touchesMoved(const UITouchSet& touches)
{
    CALayer* under = touches.size() == 1 ? directChildLayerForPoint(touches.front()->locationInView(this)) : nullptr;
    if (theDelegate_)
        theDelegate_->touchView_didTouchMoveOnLayer(this, under);
}

void TouchDelegateView::touchesEnded(const UITouchSet& touches)
{
    if (touches.size() == 1 && theDelegate_)
        theDelegate_->touchView_didTouchEndOnLayer(this, directChildLayerForPoint(touches.front()->locationInView(this)));
    initialPressedLayer_ = nullptr;
}

void TouchDelegateView::touchesCancelled(const UITouchSet&)
{
    initialPressedLayer_ = nullptr;
    if (theDelegate_)
        theDelegate_->touchView_didTouchEndOnLayer(this, nullptr);
}
