// RootScreen: the screen the application shows once loading is done: on a
// tablet the main screen, on a phone the delegate's tab bar controller with
// the registry's modules.
#pragma once

#include "platform/foundation/Ref.h"
#include "platform/ui/UIViewController.h"

class VarnelAppDelegate;

class RootScreen {
public:
    static Ref<UIViewController> make(VarnelAppDelegate* delegate);
};
