#include "platform/ui/UITouch.h"

#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"

UITouch::UITouch(UIView* view, CGPoint locationInRoot, long tapCount, double timestamp)
    : view_(view), location_(locationInRoot), previous_(locationInRoot), tapCount_(tapCount), timestamp_(timestamp)
{
}

UIWindow* UITouch::window() const { return view_ ? view_->window() : nullptr; }

CGPoint UITouch::inView(CGPoint locationInRoot, const UIView* view) const
{
    if (!view_ || !view)
        return locationInRoot;
    const UIView* root = view_.get();
    while (root->superview())
        root = root->superview();
    return root->convertPointToView(locationInRoot, view);
}

CGPoint UITouch::locationInView(const UIView* view) const { return inView(location_, view); }

CGPoint UITouch::previousLocationInView(const UIView* view) const { return inView(previous_, view); }

void UITouch::moveTo(CGPoint locationInRoot, double timestamp)
{
    previous_ = location_;
    location_ = locationInRoot;
    phase_ = UITouchPhaseMoved;
    timestamp_ = timestamp;
}

void UITouch::setPhase(UITouchPhase phase, double timestamp)
{
    phase_ = phase;
    timestamp_ = timestamp;
}
