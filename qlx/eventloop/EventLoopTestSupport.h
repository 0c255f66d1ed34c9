// Helpers shared by the tests that drive the main event loop (header only,
// not part of the library). Tests run on the process's main thread, on a
// manual clock, and tick the loop themselves; every wait is bounded.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "platform/foundation/ManualClock.h"
#include "platform/foundation/PlatformClock.h"
#include "qlx/eventloop/BaseEventLoop.h"
#include "qlx/thread/ThreadTestSupport.h"

// 2024-01-01T12:00:00Z.
constexpr double kNoon = 1704110400.0;

// True once the condition holds; false when the bound passed first. For
// conditions nobody announces (reference counts), so it polls.
inline bool eventually(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + kTestWaitBound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// Installs a manual clock at noon for the test's length; the loop's queue is
// left empty for the next test.
class EventLoopTest : public testing::Test {
protected:
    EventLoopTest() { PlatformClock::setCurrent(&clock); }
    ~EventLoopTest() override
    {
        clock.advance(3600);
        loop->runOnce();
        PlatformClock::setCurrent(nullptr);
    }

    // Moves the wall clock to the time (never back).
    void setWallTime(double seconds) { clock.advance(seconds - clock.wallSeconds()); }

    ManualClock clock {kNoon};
    BaseEventLoop* const loop = BaseEventLoop::mainLoop();
};
