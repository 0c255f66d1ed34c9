// BaseEventLoopCocoa, the platform side of the event loop: the action of the
// repeating 0.1 s timer on the main run loop that ticks the loop, and the
// observer of every platform notification that hands those the bridge did
// not send to the base library's centre.
#pragma once

#include "platform/foundation/NSTimer.h"
#include "platform/foundation/Ref.h"

class NSNotification;

class BaseEventLoopCocoa {
public:
    BaseEventLoopCocoa() = delete;

    // The timer's action: one tick of BaseEventLoop::mainLoop.
    static void runLoop(NSTimer* timer);
    // Forwards a platform notification, on the posting thread, to the base
    // centre (route 2) with the user info converted and an
    // ObjC_Object_handler holding its object as sender. A notification whose
    // object is exactly a BaseObject_Handler is the bridge's own: nothing.
    static void dispatchNotification(NSNotification* notification);

    // Made once at program load on the main thread: schedules the timer on
    // the main run loop and registers the observer with the default platform
    // centre; at exit removes the observer and invalidates the timer.
    class Installation {
    public:
        Installation();
        ~Installation();
        Installation(const Installation&) = delete;
        Installation& operator=(const Installation&) = delete;

    private:
        Ref<NSTimer> timer_;
    };
};
