#include "qlx/alert/AlertDelegate.h"

#include "platform/foundation/NSRunLoop.h"

AlertDelegate* AlertDelegate::sharedDelegate()
{
    // Never released: alerts may call it until the process ends.
    static AlertDelegate* const shared = [] {
        auto* delegate = new AlertDelegate;
        delegate->retain();
        return delegate;
    }();
    return shared;
}

void AlertDelegate::alertView_clickedButtonAtIndex(UIAlertView*, long buttonIndex)
{
    confirmed_ = buttonIndex != 0;
    NSRunLoop::currentRunLoop()->stop();
}
