// BaseTimer, a repeating timer that calls a member operation of a base
// object, on the run loop of the thread that creates it (it fires only while
// that thread runs its loop). It fires from construction until destruction;
// once destroyed it makes no further call, and a call running on another
// thread is waited for. The object is not retained: it must outlive the
// timer.
//     BaseTimer* refresh = new BaseTimer(20.0, source, &WeatherSource::refresh);
#pragma once

#include "platform/foundation/Ref.h"
#include "qlx/core/BaseObject.h"
#include "qlx/timer/TimerHelper.h"

class BaseTimer : public BaseObject {
public:
    // Every `interval` seconds, `(object->*method)()`.
    template <class T>
    BaseTimer(double interval, T* object, void (T::*method)())
        : BaseTimer(interval, static_cast<BaseObject*>(object), static_cast<TimerHelper::Method>(method))
    {
    }
    BaseTimer(double interval, BaseObject* object, TimerHelper::Method method);

    BaseTimer(const BaseTimer&) = delete;

private:
    const Ref<TimerHelper> helper_;
};
