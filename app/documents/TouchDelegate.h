// TouchDelegate: what a TouchDelegateView tells its controller about the
// finger, by the layer under it.
#pragma once

class CALayer;
class TouchDelegateView;

class TouchDelegate {
public:
    virtual ~TouchDelegate() = default;
    // The single finger went down or moved onto the layer (nil: on none, or several fingers).
    virtual void touchView_didTouchMoveOnLayer(TouchDelegateView* view, CALayer* layer) = 0;
    // The single finger lifted over the layer (nil: on none, or the touch was cancelled).
    virtual void touchView_didTouchEndOnLayer(TouchDelegateView* view, CALayer* layer) = 0;
};
