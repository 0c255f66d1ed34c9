#include "platform/foundation/ManualClock.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/foundation/NSThread.h"
#include "platform/foundation/SystemClock.h"

namespace {

constexpr std::chrono::milliseconds kHeldWorkerRecheck {5};

// The furthest monotonic time any manual clock of the process reached. The
// timers of the process's run loops (the main one lives as long as the
// process) may have been set from it.
std::atomic<double> furthestReached {0};

void reached(double monotonic)
{
    double furthest = furthestReached.load();
    while (monotonic > furthest && !furthestReached.compare_exchange_weak(furthest, monotonic)) {
    }
}

}  // namespace

ManualClock::ManualClock() : ManualClock(std::floor(SystemClock().wallSeconds())) {}

ManualClock::ManualClock(double wallSeconds)
    : monotonic_(std::max(std::floor(SystemClock().monotonicSeconds()), std::ceil(furthestReached.load()))),
      wall_(wallSeconds)
{
}

double ManualClock::monotonicSeconds()
{
    std::lock_guard lock(mutex_);
    return monotonic_;
}

double ManualClock::wallSeconds()
{
    std::lock_guard lock(mutex_);
    return wall_;
}

void ManualClock::waitUntil(std::condition_variable& wake, std::unique_lock<std::mutex>& lock, double deadline)
{
    if (std::isinf(deadline)) {
        wake.wait(lock);
        return;
    }
    std::unique_lock own(mutex_);
    if (workersHeld_ && !NSThread::isMainThread()) {
        // A move of time notifies nobody here, so a held worker looks again shortly.
        if (deadline > monotonic_) {
            own.unlock();
            wake.wait_for(lock, kHeldWorkerRecheck);
        }
        return;
    }
    if (deadline > monotonic_) {
        wall_ += deadline - monotonic_;
        monotonic_ = deadline;
        reached(monotonic_);
    }
}

void ManualClock::advance(double seconds)
{
    std::lock_guard lock(mutex_);
    monotonic_ += seconds;
    wall_ += seconds;
    reached(monotonic_);
}

void ManualClock::holdWorkers()
{
    std::lock_guard lock(mutex_);
    workersHeld_ = true;
}
