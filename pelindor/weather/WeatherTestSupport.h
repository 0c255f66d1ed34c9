// What the weather tests share: a manual clock at a chosen UTC moment,
// installed while the fixture lives, and a pool for what the tests make.
#pragma once

#include "pelindor/aerodata/CalendarTestSupport.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/PlatformClock.h"
#include "qlx/core/BaseAutoreleasePool.h"

class InstalledClock {
public:
    explicit InstalledClock(double wallSeconds) : clock_(wallSeconds) { PlatformClock::setCurrent(&clock_); }
    // Whole seconds, as utcSeconds gives them.
    explicit InstalledClock(int64_t wallSeconds) : InstalledClock(static_cast<double>(wallSeconds)) {}
    ~InstalledClock() { PlatformClock::setCurrent(nullptr); }
    InstalledClock(const InstalledClock&) = delete;

    ManualClock& clock() { return clock_; }

private:
    ManualClock clock_;
};
