#include "platform/ui/UISwitch.h"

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
