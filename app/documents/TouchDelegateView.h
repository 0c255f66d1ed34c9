// TouchDelegateView: a view that reports its single finger to a delegate by
// the direct sublayer of its layer under it. Main thread only.
#pragma once

#include "app/documents/TouchDelegate.h"
#include "platform/ui/UIView.h"

class TouchDelegateView : public UIView {
public:
    using UIView::UIView;

    TouchDelegate* theDelegate() const noexcept { return theDelegate_; }
    void setTheDelegate(TouchDelegate* delegate) noexcept { theDelegate_ = delegate; }
    CALayer* initialPressedLayer() const noexcept { return initialPressedLayer_; }

    // The direct sublayer of the view's layer under the point (view
    // coordinates), found through any of its own sublayers; nil when none.
    CALayer* directChildLayerForPoint(CGPoint point) const;

    void touchesBegan(const UITouchSet& touches) override;
    void touchesMoved(const UITouchSet& touches) override;
    void touchesEnded(const UITouchSet& touches) override;
    void touchesCancelled(const UITouchSet& touches) override;

private:
    TouchDelegate* theDelegate_ = nullptr;  // not retained
    CALayer* initialPressedLayer_ = nullptr;
};
