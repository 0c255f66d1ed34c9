#include "platform/foundation/SystemClock.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

using Seconds = std::chrono::duration<double>;

// A wait never asks for more than this at once, so that a far deadline cannot
// overflow the clock's integer ticks; the caller simply waits again.
constexpr double kLongestWait = 86400;

}  // namespace

double SystemClock::monotonicSeconds()
{
    return Seconds(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double SystemClock::wallSeconds()
{
    return Seconds(std::chrono::system_clock::now().time_since_epoch()).count();
}

void SystemClock::waitUntil(std::condition_variable& wake, std::unique_lock<std::mutex>& lock, double deadline)
{
    if (std::isinf(deadline)) {
        wake.wait(lock);
        return;
    }
    double wait = std::min(deadline - monotonicSeconds(), kLongestWait);
    if (wait > 0)
        wake.wait_for(lock, Seconds(wait));
}
