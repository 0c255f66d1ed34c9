// What the weather tests share: a manual clock at a chosen UTC moment,
// installed while the fixture lives, and a pool for what the tests make.
#pragma once

#include <ctime>

#include "platform/foundation/ManualClock.h"
#include "platform/foundation/PlatformClock.h"
#include "qlx/core/BaseAutoreleasePool.h"

inline double utcSeconds(int year, int month, int day, int hour, int minute, int second = 0)
{
    std::tm fields {};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    return static_cast<double>(timegm(&fields));
}

class InstalledClock {
public:
    explicit InstalledClock(double wallSeconds) : clock_(wallSeconds) { PlatformClock::setCurrent(&clock_); }
    ~InstalledClock() { PlatformClock::setCurrent(nullptr); }
    InstalledClock(const InstalledClock&) = delete;

    ManualClock& clock() { return clock_; }

private:
    ManualClock clock_;
};
