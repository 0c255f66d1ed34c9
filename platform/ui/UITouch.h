#pragma once

#include <vector>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/Ref.h"
#include "platform/graphics/CGGeometry.h"

class UIView;
class UIWindow;

enum UITouchPhase : int {
    UITouchPhaseBegan = 0,
    UITouchPhaseMoved = 1,
    UITouchPhaseStationary = 2,
    UITouchPhaseEnded = 3,
    UITouchPhaseCancelled = 4,
};

// One finger on the screen: the view it went down on, where it is now and
// where it was at the previous event, how many quick taps it made and when it
// last changed. Its place is kept in the coordinates of the view tree's root
// (the window when there is one) and converted for any view of that tree.
// Main thread only.
class UITouch : public NSObject {
public:
    UITouch(UIView* view, CGPoint locationInRoot, long tapCount, double timestamp);

    // The view the finger went down on; it receives every event of the touch.
    UIView* view() const noexcept { return view_.get(); }
    UIWindow* window() const;
    CGPoint locationInView(const UIView* view) const;
    CGPoint previousLocationInView(const UIView* view) const;
    long tapCount() const noexcept { return tapCount_; }
    UITouchPhase phase() const noexcept { return phase_; }
    double timestamp() const noexcept { return timestamp_; }

    // What the system changes as the finger moves or lifts (the driver here).
    void moveTo(CGPoint locationInRoot, double timestamp);
    void setPhase(UITouchPhase phase, double timestamp);

private:
    CGPoint inView(CGPoint locationInRoot, const UIView* view) const;

    Ref<UIView> view_;
    CGPoint location_;
    CGPoint previous_;
    long tapCount_;
    UITouchPhase phase_ = UITouchPhaseBegan;
    double timestamp_;
};

// The fingers of one touch event.
using UITouchSet = std::vector<Ref<UITouch>>;
