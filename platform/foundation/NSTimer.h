#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/Ref.h"

// Calls a block after an interval, once or repeatedly, on the thread whose run
// loop it is added to, while that thread runs its loop. Times are on the
// installed PlatformClock's monotonic scale.
class NSTimer : public NSObject {
public:
    using Block = std::function<void(NSTimer*)>;

    // A timer not yet in a run loop; its first fire date is now plus the interval.
    static Ref<NSTimer> timerWithTimeInterval(double interval, bool repeats, Block block);
    // The same, added to the current thread's run loop.
    static Ref<NSTimer> scheduledTimerWithTimeInterval(double interval, bool repeats, Block block);

    // Stops the timer and lets its block go. Once it returns the block is not
    // called again: called from another thread while the block runs, it waits
    // for the block to return; called from inside the block, it returns at once.
    void invalidate();
    bool isValid() const;
    double timeInterval() const noexcept { return interval_; }
    double fireDate() const;

    // For the run loop: runs the block when the timer is valid, due at `now`
    // and not already running (a nested run loop does not fire it again).
    // A repeating timer's next fire date is the first whole interval after
    // `now`, so fires missed while the thread was busy collapse into one; a
    // one-shot timer is invalid once its block has returned.
    bool fireIfDue(double now);

private:
    NSTimer(double interval, bool repeats, Block block);

    const double interval_;
    const bool repeats_;
    mutable std::mutex mutex_;
    std::condition_variable idle_;
    Block block_;
    double fireDate_;
    bool valid_ = true;
    bool firing_ = false;
    std::thread::id firingThread_;
};
