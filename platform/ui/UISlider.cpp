#include "platform/ui/UISlider.h"

#include <algorithm>
#include <cstdio>

#include "platform/ui/UIFlatStyle.h"

namespace {

constexpr double kThumb = 28;  // diameter
constexpr double kTrack = 2;   // height

}  // namespace

UISlider::UISlider(CGRect frame) : UIControl({frame.origin, {frame.size.width, std::max(frame.size.height, 31.0)}}) {}

void UISlider::setValue(float value, bool)
{
    value_ = std::clamp(value, minimum_, std::max(minimum_, maximum_));
    setNeedsDisplay();
}

void UISlider::setMinimumValue(float minimum)
{
    minimum_ = minimum;
    maximum_ = std::max(maximum_, minimum_);
    setValue(value_);
}

void UISlider::setMaximumValue(float maximum)
{
    maximum_ = maximum;
    minimum_ = std::min(minimum_, maximum_);
    setValue(value_);
}

CGPoint UISlider::pointForValue(float value) const
{
    const CGRect b = bounds();
    const double span = std::max(0.0, b.size.width - kThumb);
    const double fraction = maximum_ > minimum_ ? (std::clamp(value, minimum_, maximum_) - minimum_) / (maximum_ - minimum_) : 0;
    return {b.origin.x + kThumb / 2 + span * fraction, CGRectGetMidY(b)};
}

CGRect UISlider::thumbRect() const
{
    const CGPoint centre = pointForValue(value_);
    return {{centre.x - kThumb / 2, centre.y - kThumb / 2}, {kThumb, kThumb}};
}

float UISlider::valueAtPoint(CGPoint point) const
{
    const CGRect b = bounds();
    const double span = b.size.width - kThumb;
    if (span <= 0)
        return minimum_;
    const double fraction = std::clamp((point.x - b.origin.x - kThumb / 2) / span, 0.0, 1.0);
    return static_cast<float>(minimum_ + fraction * (maximum_ - minimum_));
}

void UISlider::moveTo(CGPoint point, bool send)
{
    const float before = value_;
    setValue(valueAtPoint(point));
    if (value_ != before) {
        movedWhileTracking_ = true;
        if (send)
            sendActionsForControlEvents(UIControlEventValueChanged);
    }
}

void UISlider::beginTrackingAt(CGPoint point)
{
    if (!isEnabled() || !CGRectContainsPoint(CGRectInset(thumbRect(), -8, -8), point))
        return;
    tracking_ = true;
    movedWhileTracking_ = false;
    setHighlighted(true);
}

void UISlider::continueTrackingAt(CGPoint point)
{
    if (tracking_)
        moveTo(point, continuous_);
}

void UISlider::endTrackingAt(CGPoint point)
{
    if (!tracking_)
        return;
    moveTo(point, continuous_);
    tracking_ = false;
    setHighlighted(false);
    if (!continuous_ && movedWhileTracking_)
        sendActionsForControlEvents(UIControlEventValueChanged);
}

void UISlider::tapped(CGPoint point)
{
    const float before = value_;
    setValue(valueAtPoint(point));
    if (value_ != before)
        sendActionsForControlEvents(UIControlEventValueChanged);
}

void UISlider::drawRect(CGRect rect)
{
    const CGPoint thumb = pointForValue(value_);
    const double left = rect.origin.x + kThumb / 2, right = CGRectGetMaxX(rect) - kThumb / 2;
    const double y = CGRectGetMidY(rect) - kTrack / 2;
    UIFlatStyle::fill({{left, y}, {std::max(0.0, right - left), kTrack}}, UIFlatStyle::hairline, kTrack / 2);
    UIFlatStyle::fill({{left, y}, {std::max(0.0, thumb.x - left), kTrack}}, UIFlatStyle::tint, kTrack / 2);
    const CGRect knob = thumbRect();
    // A soft shadow under the thumb, then the thumb.
    UIFlatStyle::fill(CGRectOffset(CGRectInset(knob, -0.5, -0.5), 0, 1.5), {0, 0, 0, 0.15}, kThumb / 2 + 0.5);
    UIFlatStyle::fill(knob, {1, 1, 1}, kThumb / 2);
    UIFlatStyle::stroke(knob, UIFlatStyle::hairline, 0.5, kThumb / 2);
}

std::string UISlider::describeContents() const
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value_));
    return text;
}
