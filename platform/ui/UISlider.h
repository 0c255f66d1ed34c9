#pragma once

#include <string>

#include "platform/ui/UIControl.h"

// A value between a minimum and a maximum, set by dragging a thumb along a
// track or tapping the track. While the thumb moves, a continuous slider
// sends value-changed at each move and a non-continuous one once when the
// finger lifts.
class UISlider : public UIControl {
public:
    explicit UISlider(CGRect frame = CGRectZero);

    float value() const noexcept { return value_; }
    // Clamped to the range; sends nothing.
    void setValue(float value, bool animated = false);
    float minimumValue() const noexcept { return minimum_; }
    void setMinimumValue(float minimum);
    float maximumValue() const noexcept { return maximum_; }
    void setMaximumValue(float maximum);
    bool isContinuous() const noexcept { return continuous_; }
    void setContinuous(bool continuous) noexcept { continuous_ = continuous; }

    // A finger on the thumb (points in the slider's coordinates): down, moves, up.
    void beginTrackingAt(CGPoint point);
    void continueTrackingAt(CGPoint point);
    void endTrackingAt(CGPoint point);
    bool isTracking() const noexcept { return tracking_; }

    // The thumb's frame for the present value, in the slider's coordinates.
    CGRect thumbRect() const;
    // Where along the track the value lies (the thumb's centre).
    CGPoint pointForValue(float value) const;

    void drawRect(CGRect rect) override;
    std::string describeContents() const override;

protected:
    void tapped(CGPoint point) override;

private:
    float valueAtPoint(CGPoint point) const;
    void moveTo(CGPoint point, bool send);

    float value_ = 0;
    float minimum_ = 0;
    float maximum_ = 1;
    bool continuous_ = true;
    bool tracking_ = false;
    bool movedWhileTracking_ = false;
};
