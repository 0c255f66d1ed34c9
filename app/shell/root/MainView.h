// The tablet's main window: whatever is added to it, the night dimming
// overlay stays on top. Main thread only.
#pragma once

#include "platform/ui/UIWindow.h"

class MainView : public UIWindow {
public:
    using UIWindow::UIWindow;

    void didAddSubview(UIView* subview) override;
};
