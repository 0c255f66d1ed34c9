#include "platform/ui/UIGestureRecognizer.h"

void UIGestureRecognizer::recognize(CGPoint location, long touches)
{
    Ref<UIGestureRecognizer> keep(this);  // the action may remove it from its view
    location_ = location;
    touches_ = touches;
    state_ = UIGestureRecognizerStateEnded;
    if (action_)
        action_(this);
    state_ = UIGestureRecognizerStatePossible;
}
