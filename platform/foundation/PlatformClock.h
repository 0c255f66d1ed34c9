#pragma once

#include <condition_variable>
#include <mutex>

// The time source of run loops, timers, dates made relative to now and
// dispatch times. The system clock is installed by default; tests install a
// ManualClock and move time themselves.
class PlatformClock {
public:
    virtual ~PlatformClock();

    // Seconds on a clock that never goes back; timers are scheduled on it.
    virtual double monotonicSeconds() = 0;
    // Seconds since 1970-01-01 00:00:00 UTC.
    virtual double wallSeconds() = 0;
    // Waits on `wake` (whose mutex `lock` holds) until it is notified or the
    // monotonic `deadline` has come; an infinite deadline waits for a
    // notification only. It may return early; callers test their condition again.
    virtual void waitUntil(std::condition_variable& wake, std::unique_lock<std::mutex>& lock, double deadline) = 0;

    static PlatformClock& current();
    // Installs `clock` (nullptr: the system clock again). The caller keeps it
    // alive while installed. Timers keep the fire dates they have, so a
    // replacement starts near the present time (as ManualClock does).
    static void setCurrent(PlatformClock* clock);
};
