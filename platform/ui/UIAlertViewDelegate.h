#pragma once

class UIAlertView;

class UIAlertViewDelegate {
public:
    virtual ~UIAlertViewDelegate() = default;

    // A button was tapped; the alert is gone from the screen when this is called.
    virtual void alertView_clickedButtonAtIndex(UIAlertView* alertView, long buttonIndex) = 0;
};
