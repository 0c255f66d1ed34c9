#pragma once

#include <functional>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/Ref.h"
#include "platform/graphics/CGGeometry.h"

class UIView;

enum UIGestureRecognizerState : int {
    UIGestureRecognizerStatePossible = 0,
    UIGestureRecognizerStateBegan = 1,
    UIGestureRecognizerStateChanged = 2,
    UIGestureRecognizerStateEnded = 3,
    UIGestureRecognizerStateCancelled = 4,
    UIGestureRecognizerStateFailed = 5,
};

// Turns touches on its view into one action. The driver decides what a gesture
// is and asks each recogniser whether it matches.
class UIGestureRecognizer : public NSObject {
public:
    using Action = std::function<void(UIGestureRecognizer*)>;

    explicit UIGestureRecognizer(Action action) : action_(std::move(action)) {}

    UIView* view() const noexcept { return view_; }
    void setView(UIView* view) noexcept { view_ = view; }
    bool isEnabled() const noexcept { return enabled_; }
    void setEnabled(bool enabled) noexcept { enabled_ = enabled; }
    UIGestureRecognizerState state() const noexcept { return state_; }
    CGPoint locationInView() const noexcept { return location_; }
    long numberOfTouches() const noexcept { return touches_; }

    // Runs the action as the gesture ends at `location` (view coordinates) with `touches` fingers.
    void recognize(CGPoint location, long touches);

private:
    Action action_;
    UIView* view_ = nullptr;
    bool enabled_ = true;
    UIGestureRecognizerState state_ = UIGestureRecognizerStatePossible;
    CGPoint location_{};
    long touches_ = 0;
};
