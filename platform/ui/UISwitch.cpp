#include "platform/ui/UISwitch.h"

#include <algorithm>

#include "platform/ui/UIFlatStyle.h"

UISwitch::UISwitch(CGRect frame) : UIControl({frame.origin, {79, 27}}) {}

void UISwitch::setOn(bool on, bool)
{
    on_ = on;
    setNeedsDisplay();
}

void UISwitch::tapped(CGPoint)
{
    setOn(!on_);
    sendActionsForControlEvents(UIControlEventValueChanged);
}

void UISwitch::drawRect(CGRect rect)
{
    // A pill track as large as the bounds allow, the knob at the end its state names.
    const double height = std::min(31.0, rect.size.height), width = std::min(51.0, rect.size.width);
    const CGRect track{{rect.origin.x, CGRectGetMidY(rect) - height / 2}, {width, height}};
    if (on_)
        UIFlatStyle::fill(track, UIFlatStyle::on, height / 2);
    else
        UIFlatStyle::stroke(track, UIFlatStyle::hairline, 1.5, height / 2);
    const double side = height - 4;
    const CGRect knob{{on_ ? CGRectGetMaxX(track) - side - 2 : track.origin.x + 2, track.origin.y + 2}, {side, side}};
    UIFlatStyle::fill(knob, {1, 1, 1}, side / 2);
    UIFlatStyle::stroke(knob, UIFlatStyle::hairline, 0.5, side / 2);
}
