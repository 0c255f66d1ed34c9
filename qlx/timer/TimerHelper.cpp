#include "qlx/timer/TimerHelper.h"

#include "qlx/core/BaseObject.h"

TimerHelper::TimerHelper(double interval, BaseObject* object, Method method)
    : object_(object),
      method_(method),
      // The timer does not hold the helper: the helper ends the timer.
      timer_(NSTimer::scheduledTimerWithTimeInterval(interval, true, [this](NSTimer* timer) { objCMethod(timer); }))
{
}

TimerHelper::~TimerHelper()
{
    timer_->invalidate();
}

void TimerHelper::objCMethod(NSTimer*)
{
    (object_->*method_)();
}
