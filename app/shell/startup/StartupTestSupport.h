// Helpers of the start-up tests (header only, not part of the library).
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "platform/foundation/NSRunLoop.h"

// Runs passes of the main run loop until `done` holds or ten seconds have
// gone (a bound, not a timing): work from other threads arrives through it.
inline bool runMainLoopUntil(const std::function<bool()>& done)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        if (!NSRunLoop::mainRunLoop()->runOnce())
            std::this_thread::yield();
    }
    return true;
}
