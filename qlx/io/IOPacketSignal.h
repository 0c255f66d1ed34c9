// IOPacketSignal, the wake-up a consumer of several packet producers waits
// on: each producer notifies it when it queues a packet or closes, so the
// consumer sleeps while there is nothing to take and wakes at once when
// there is. Every notification advances a generation; a consumer reads it
// before looking at its producers and waits only while it is unchanged, so a
// packet queued in between is never missed.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class IOPacketSignal {
public:
    void notify();
    uint64_t generation() const;
    // Waits until the generation is no longer `seen`, or `limit` has passed.
    void waitPast(uint64_t seen, std::chrono::milliseconds limit);

private:
    mutable std::mutex lock_;
    std::condition_variable changed_;
    uint64_t generation_ = 0;
};
