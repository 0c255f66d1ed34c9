#pragma once

#include <functional>

#include "platform/foundation/NSURL.h"
#include "platform/foundation/Ref.h"
#include "platform/ui/UIApplicationDelegate.h"

// How the application is started: what the main interface file and the system
// would supply.
struct UIApplicationLaunch {
    // Makes the application delegate; called once, on the main thread.
    std::function<Ref<UIApplicationDelegate>()> makeDelegate;
    // The URL the application is launched to open, if any.
    Ref<NSURL> launchURL;
};

// Runs the application on the calling (main) thread: makes the delegate with
// a window of the screen's size and a tab bar controller, launches it, makes
// it active and runs the main run loop until the application terminates
// (`UIApplication::terminate`). Returns 0 then, and lets the delegate go.
int UIApplicationMain(int argc, char** argv, const UIApplicationLaunch& launch);
