/*
 * Creates the helper, whose lifetime sets how long calls are made.
 */
#include "qlx/timer/BaseTimer.h"

BaseTimer::BaseTimer(double interval, BaseObject* object, TimerHelper::Method method)
    : helper_(makeRef<TimerHelper>(interval, object, method))
{
}
