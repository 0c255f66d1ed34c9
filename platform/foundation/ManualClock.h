#pragma once

#include <mutex>

#include "platform/foundation/PlatformClock.h"

// A clock that moves only when told, for tests. A wait for a deadline does not
// block: time jumps to the deadline, so a run loop runs through its timers at
// once, in order, as if the time had passed. A wait without a deadline blocks
// until notified, as on the system clock. A test whose workers run periodic
// timers (a sensor hub's) holds them, so that only the test moves time.
class ManualClock : public PlatformClock {
public:
    // Starts at the system clock's present times in whole seconds, so timers
    // scheduled before it is installed keep their place and sums of binary
    // fractions of a second stay exact. Its monotonic time starts no earlier
    // than any earlier manual clock of the process went, so timers set from
    // that one are not left in its future.
    ManualClock();
    // Starts at the given wall time.
    explicit ManualClock(double wallSeconds);

    double monotonicSeconds() override;
    double wallSeconds() override;
    void waitUntil(std::condition_variable& wake, std::unique_lock<std::mutex>& lock, double deadline) override;

    // Moves both clocks forward.
    void advance(double seconds);
    // From now on a wait for a deadline on a thread other than the main one
    // moves no time: it lasts until the main thread has moved time past the
    // deadline, or until it is notified.
    void holdWorkers();

private:
    std::mutex mutex_;
    double monotonic_;
    double wall_;
    bool workersHeld_ = false;
};
