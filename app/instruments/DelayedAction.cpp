#include "app/instruments/DelayedAction.h"

#include "platform/foundation/NSRunLoop.h"

void DelayedAction::schedule(double delay, std::function<void()> action)
{
    const unsigned mine = ++*generation_;
    *pending_ = true;
    NSRunLoop::mainRunLoop()->performAfterDelay(
        [generation = generation_, pending = pending_, mine, action = std::move(action)] {
            if (*generation != mine)
                return;
            *pending = false;
            action();
        },
        delay);
}

void DelayedAction::cancel()
{
    ++*generation_;
    *pending_ = false;
}
