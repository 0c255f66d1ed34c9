#pragma once

class UIViewController;

// Questions and steps every screen shares, on every system version.
class UIViewControllerExtras {
public:
    // YES exactly when the view is loaded (it is not loaded by asking) and in a window.
    static bool isVisible(UIViewController* controller);
    // The presenting screen (or, on systems without it, the parent) dismisses its modal screen, animated.
    static void fixedDismissModal(UIViewController* controller);
};
