// A manual clock for tests whose run loops and timed workers live on several
// threads (header only, not part of the library).
#pragma once

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/foundation/ManualClock.h"
#include "platform/foundation/NSThread.h"
#include "platform/foundation/PlatformClock.h"

// Time moves only when the test moves it. The test (main) thread moves it
// with advance(); a run loop of another thread waiting for a deadline is not
// allowed to jump ahead (as it would on ManualClock), it waits until the test
// has moved the time there. settle(n) then waits until n such threads have
// fired everything that came due and wait again, so the test reads their
// results at a known time.
class LockstepClock : public PlatformClock {
public:
    LockstepClock() : start_(), monotonic_(start_.monotonicSeconds()), wall_(start_.wallSeconds()) {}

    double monotonicSeconds() override
    {
        std::lock_guard lock(mutex_);
        return monotonic_;
    }
    double wallSeconds() override
    {
        std::lock_guard lock(mutex_);
        return wall_;
    }

    void waitUntil(std::condition_variable& wake, std::unique_lock<std::mutex>& lock, double deadline) override
    {
        if (NSThread::isMainThread()) {
            if (std::isinf(deadline)) {
                wake.wait(lock);
                return;
            }
            advance(deadline - monotonicSeconds());
            return;
        }
        Waiter waiter {&wake, lock.mutex(), deadline};
        {
            std::lock_guard own(mutex_);
            if (deadline <= monotonic_)
                return;
            waiters_.push_back(&waiter);
            changed_.notify_all();
        }
        wake.wait(lock);
        // Let go of the loop's lock first: advance() may be taking it to wake us.
        lock.unlock();
        {
            std::unique_lock own(mutex_);
            changed_.wait(own, [&] { return !notifying_; });
            std::erase(waiters_, &waiter);
            changed_.notify_all();
        }
        lock.lock();
    }

    // Moves both clocks forward and wakes the threads whose deadline came.
    void advance(double seconds)
    {
        if (seconds <= 0)
            return;
        std::vector<Waiter*> due;
        {
            std::lock_guard own(mutex_);
            monotonic_ += seconds;
            wall_ += seconds;
            for (Waiter* waiter : waiters_)
                if (waiter->deadline <= monotonic_)
                    due.push_back(waiter);
            notifying_ = true;
        }
        for (Waiter* waiter : due) {
            std::lock_guard loop(*waiter->mutex);
            waiter->wake->notify_all();
        }
        std::lock_guard own(mutex_);
        notifying_ = false;
        changed_.notify_all();
    }

    // Waits until `threads` other threads wait for a deadline still ahead.
    void settle(std::size_t threads)
    {
        std::unique_lock own(mutex_);
        changed_.wait(own, [&] {
            return !notifying_ && std::count_if(waiters_.begin(), waiters_.end(), [&](const Waiter* w) {
                                      return w->deadline > monotonic_;
                                  }) >= static_cast<long>(threads);
        });
    }

private:
    struct Waiter {
        std::condition_variable* wake;
        std::mutex* mutex;
        double deadline;
    };

    ManualClock start_;  // where time starts: past every earlier manual clock
    std::mutex mutex_;
    std::condition_variable changed_;
    double monotonic_, wall_;
    std::vector<Waiter*> waiters_;
    bool notifying_ = false;
};
