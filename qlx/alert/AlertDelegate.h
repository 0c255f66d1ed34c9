// AlertDelegate, the delegate of confirmation alerts: it records whether the
// confirming button was tapped and ends the nested run of the run loop that
// waits for the answer. Main thread only.
#pragma once

#include "platform/foundation/NSObject.h"
#include "platform/ui/UIAlertViewDelegate.h"

class AlertDelegate : public NSObject, public UIAlertViewDelegate {
public:
    // The one instance, made on first use.
    static AlertDelegate* sharedDelegate();

    bool confirmed() const { return confirmed_; }
    void setConfirmed(bool confirmed) { confirmed_ = confirmed; }

    // Index 0 is the cancel button; any other confirms. Stops the current
    // run loop.
    void alertView_clickedButtonAtIndex(UIAlertView* alertView, long buttonIndex) override;

private:
    AlertDelegate() = default;

    bool confirmed_ = false;
};
