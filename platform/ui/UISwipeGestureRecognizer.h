#pragma once

#include "platform/ui/UIGestureRecognizer.h"

enum UISwipeGestureRecognizerDirection : unsigned {
    UISwipeGestureRecognizerDirectionRight = 1 << 0,
    UISwipeGestureRecognizerDirectionLeft = 1 << 1,
    UISwipeGestureRecognizerDirectionUp = 1 << 2,
    UISwipeGestureRecognizerDirectionDown = 1 << 3,
};

class UISwipeGestureRecognizer : public UIGestureRecognizer {
public:
    using UIGestureRecognizer::UIGestureRecognizer;

    unsigned direction() const noexcept { return direction_; }
    void setDirection(unsigned direction) noexcept { direction_ = direction; }
    long numberOfTouchesRequired() const noexcept { return touchesRequired_; }
    void setNumberOfTouchesRequired(long touches) noexcept { touchesRequired_ = touches; }

    bool matches(unsigned direction, long touches) const
    {
        return isEnabled() && (direction_ & direction) && touches == touchesRequired_;
    }

private:
    unsigned direction_ = UISwipeGestureRecognizerDirectionRight;
    long touchesRequired_ = 1;
};
