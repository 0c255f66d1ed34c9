// HTTPBodyPace, the pace a request body must keep. Each wait for body bytes
// is bounded by the time limit, but a peer that sends a byte now and then
// passes every wait and would hold its connection's thread for ever. So the
// body is measured in windows as long as the time limit: a window that has
// ended must have brought at least the minimum rate times its length.
#pragma once

#include <atomic>
#include <cstdint>

class HTTPBodyPace {
public:
    // Monotonic seconds.
    using ClockFunction = double (*)();

    // The first window starts now.
    HTTPBodyPace(int32_t windowSeconds, int64_t minimumRate);

    // Counts bytes that arrived. False once a window that ended brought
    // fewer than its minimum, and from then on.
    bool record(uint64_t bytes);

    // Replaces the clock (tests); null restores the system's steady clock.
    static void setClock(ClockFunction clock);
    // The clock's monotonic seconds; the socket client's exchange deadline
    // (HTTPClientSocket) keeps this time too.
    static double now();

private:

    const double window_;
    const double minimumPerWindow_;
    double windowEnd_;
    uint64_t windowBytes_ = 0;
    bool tooSlow_ = false;

    static std::atomic<ClockFunction> clock_;
};
