// RootScreen: the screen the application shows once loading is done. On a
// tablet the moving map fills the window; on a phone the delegate's tab bar
// controller shows the documents browser.
#pragma once

#include "platform/foundation/Ref.h"
#include "platform/ui/UIViewController.h"

class VarnelAppDelegate;

class RootScreen {
public:
    static Ref<UIViewController> make(VarnelAppDelegate* delegate);
};
