#include "platform/foundation/ManualClock.h"

#include <cmath>

#include "platform/foundation/SystemClock.h"

ManualClock::ManualClock() : ManualClock(std::floor(SystemClock().wallSeconds())) {}

ManualClock::ManualClock(double wallSeconds)
    : monotonic_(std::floor(SystemClock().monotonicSeconds())), wall_(wallSeconds)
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
    std::lock_guard own(mutex_);
    if (deadline > monotonic_) {
        wall_ += deadline - monotonic_;
        monotonic_ = deadline;
    }
}

void ManualClock::advance(double seconds)
{
    std::lock_guard lock(mutex_);
    monotonic_ += seconds;
    wall_ += seconds;
}
