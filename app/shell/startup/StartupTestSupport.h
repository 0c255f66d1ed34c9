// Helpers of the start-up tests (header only, not part of the library).
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "platform/foundation/NSRunLoop.h"

// Runs passes of the main run loop until `done` holds or a minute has gone (a
// guard against a hang, not a timing: a 16 MB download under the race
// detector on a loaded machine takes well over ten seconds); work from other
// threads arrives through it.
inline bool runMainLoopUntil(const std::function<bool()>& done)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        if (!NSRunLoop::mainRunLoop()->runOnce())
            std::this_thread::yield();
    }
    return true;
}
