#pragma once

#include "platform/ui/UIGestureRecognizer.h"

class UITapGestureRecognizer : public UIGestureRecognizer {
public:
    using UIGestureRecognizer::UIGestureRecognizer;

    long numberOfTapsRequired() const noexcept { return tapsRequired_; }
    void setNumberOfTapsRequired(long taps) noexcept { tapsRequired_ = taps; }
    long numberOfTouchesRequired() const noexcept { return touchesRequired_; }
    void setNumberOfTouchesRequired(long touches) noexcept { touchesRequired_ = touches; }

    bool matches(long taps, long touches) const
    {
        return isEnabled() && taps == tapsRequired_ && touches == touchesRequired_;
    }

private:
    long tapsRequired_ = 1;
    long touchesRequired_ = 1;
};
