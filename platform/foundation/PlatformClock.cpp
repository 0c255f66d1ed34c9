#include "platform/foundation/PlatformClock.h"

#include <atomic>

#include "platform/foundation/SystemClock.h"

namespace {

std::atomic<PlatformClock*> installed{nullptr};

}  // namespace

PlatformClock::~PlatformClock() = default;

PlatformClock& PlatformClock::current()
{
    // Never destroyed: threads that run until the process ends (the sensors
    // manager's) still read the time while the statics are torn down.
    static SystemClock* const systemClock = new SystemClock;
    PlatformClock* clock = installed.load(std::memory_order_acquire);
    return clock ? *clock : *systemClock;
}

void PlatformClock::setCurrent(PlatformClock* clock)
{
    installed.store(clock, std::memory_order_release);
}
