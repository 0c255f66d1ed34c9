// TimerHelper, the platform side of a BaseTimer: it owns a repeating
// platform timer on the run loop of the thread that made it and calls a
// member operation of a base object at every fire. The object is not
// retained: it must outlive the helper.
#pragma once

#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/Ref.h"

class BaseObject;

class TimerHelper : public NSObject {
public:
    // A member operation of the object's class (plain or virtual), taken as
    // one of BaseObject.
    using Method = void (BaseObject::*)();

    // Schedules the timer on the current thread's run loop; it fires only
    // while that thread runs its loop.
    TimerHelper(double interval, BaseObject* object, Method method);
    // Invalidates the timer: no call starts after this, and one running on
    // another thread is waited for.
    ~TimerHelper() override;

    // The timer's action: calls the operation on the object.
    void objCMethod(NSTimer* timer);

private:
    BaseObject* const object_;
    const Method method_;
    const Ref<NSTimer> timer_;
};
