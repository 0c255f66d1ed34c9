#pragma once

class UIActionSheet;

class UIActionSheetDelegate {
public:
    virtual ~UIActionSheetDelegate() = default;

    // A button was tapped; the sheet is gone from the screen when this is called.
    virtual void actionSheet_clickedButtonAtIndex(UIActionSheet* actionSheet, long buttonIndex) = 0;
    // After the click, or after a dismissal by the program.
    virtual void actionSheet_didDismissWithButtonIndex(UIActionSheet*, long) {}
};
