/*
 * Judges whether a body arrives fast enough, window by window: record() adds up bytes and, on the
 * first call at or after the window's end, compares the sum with the minimum. Falling short is
 * final.
 */
#include "qlx/http/HTTPBodyPace.h"

#include <chrono>

namespace {

double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

std::atomic<HTTPBodyPace::ClockFunction> HTTPBodyPace::clock_ {nullptr};

HTTPBodyPace::HTTPBodyPace(int32_t windowSeconds, int64_t minimumRate)
    : window_(windowSeconds),
      minimumPerWindow_(static_cast<double>(minimumRate) * windowSeconds),
      windowEnd_(now() + windowSeconds)
{
}

bool HTTPBodyPace::record(uint64_t bytes)
{
    if (tooSlow_)
        return false;
    windowBytes_ += bytes;
    const double present = now();
    if (present < windowEnd_)
        return true;
    if (static_cast<double>(windowBytes_) < minimumPerWindow_) {
        tooSlow_ = true;
        return false;
    }
    // Counted from this call, not from the old end, so a late call does not leave the next window
    // already expired.
    windowEnd_ = present + window_;
    windowBytes_ = 0;
    return true;
}

void HTTPBodyPace::setClock(ClockFunction clock)
{
    clock_.store(clock);
}

double HTTPBodyPace::now()
{
    const ClockFunction clock = clock_.load();
    return clock ? clock() : steadySeconds();
}
