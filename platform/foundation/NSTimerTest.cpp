#include "platform/foundation/NSTimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/foundation/ManualClock.h"
#include "platform/foundation/PlatformClock.h"

namespace {

class Tracked : public NSObject {
public:
    explicit Tracked(std::atomic<int>& live) : live_(live) { ++live_; }
    ~Tracked() override { --live_; }

private:
    std::atomic<int>& live_;
};

// The timers here are fired by hand, as their run loop would, at chosen times.
class NSTimerTest : public testing::Test {
protected:
    NSTimerTest() { PlatformClock::setCurrent(&clock); }
    ~NSTimerTest() override { PlatformClock::setCurrent(nullptr); }

    ManualClock clock;
    const double start = clock.monotonicSeconds();
};

TEST_F(NSTimerTest, AOneShotFiresWhenDueAndIsInvalidOnceItsBlockReturns)
{
    int calls = 0;
    bool validInside = false;
    auto timer = NSTimer::timerWithTimeInterval(2, false, [&](NSTimer* fired) {
        ++calls;
        validInside = fired->isValid();
    });
    EXPECT_EQ(timer->fireDate(), start + 2);
    EXPECT_FALSE(timer->fireIfDue(start + 1.5));
    EXPECT_TRUE(timer->fireIfDue(start + 2));
    EXPECT_TRUE(validInside);
    EXPECT_FALSE(timer->isValid());
    EXPECT_FALSE(timer->fireIfDue(start + 10));
    EXPECT_EQ(calls, 1);
}

TEST_F(NSTimerTest, ARepeatingTimerMovesToTheFirstIntervalAfterNow)
{
    struct Step {
        double now;
        bool fires;
        double nextFireDate;
    };
    const Step steps[] = {
        {0.5, false, 1},
        {1, true, 2},    // on time
        {4.5, true, 5},  // three late fires collapse into one
        {5.25, true, 6},
        {5.75, false, 6},
    };
    int calls = 0;
    auto timer = NSTimer::timerWithTimeInterval(1, true, [&](NSTimer*) { ++calls; });
    int expectedCalls = 0;
    for (const auto& step : steps) {
        EXPECT_EQ(timer->fireIfDue(start + step.now), step.fires) << "at " << step.now;
        expectedCalls += step.fires;
        EXPECT_EQ(calls, expectedCalls) << "at " << step.now;
        EXPECT_EQ(timer->fireDate(), start + step.nextFireDate) << "at " << step.now;
        EXPECT_TRUE(timer->isValid());
    }
}

TEST_F(NSTimerTest, AnIntervalOfZeroBecomesTheShortestInterval)
{
    auto timer = NSTimer::timerWithTimeInterval(0, true, [](NSTimer*) {});
    EXPECT_GT(timer->timeInterval(), 0);
    EXPECT_TRUE(timer->fireIfDue(start + timer->timeInterval()));
    EXPECT_GT(timer->fireDate(), start + timer->timeInterval());
}

TEST_F(NSTimerTest, InvalidatingInsideTheBlockLetsItGoWhenItReturns)
{
    std::atomic<int> live = 0;
    int calls = 0;
    int liveInside = 0;
    auto timer = NSTimer::timerWithTimeInterval(
        1, true, [&, owned = makeRef<Tracked>(live)](NSTimer* fired) {
            ++calls;
            fired->invalidate();
            liveInside = live;  // the block and what it owns are still here
        });
    EXPECT_TRUE(timer->fireIfDue(start + 1));
    EXPECT_EQ(liveInside, 1);
    EXPECT_EQ(live, 0);
    EXPECT_FALSE(timer->isValid());
    EXPECT_FALSE(timer->fireIfDue(start + 2));
    EXPECT_EQ(calls, 1);
}

TEST_F(NSTimerTest, NoCallFollowsInvalidate)
{
    std::atomic<int> live = 0;
    int calls = 0;
    auto timer = NSTimer::timerWithTimeInterval(1, true, [&, owned = makeRef<Tracked>(live)](NSTimer*) { ++calls; });
    timer->invalidate();
    EXPECT_EQ(live, 0);
    EXPECT_FALSE(timer->fireIfDue(start + 5));
    EXPECT_EQ(calls, 0);
}

TEST_F(NSTimerTest, InvalidateFromAnotherThreadWaitsForTheRunningBlock)
{
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool invalidateReturned = false;
    bool returnedWhileRunning = false;

    auto timer = NSTimer::timerWithTimeInterval(1, false, [&](NSTimer*) {
        std::unique_lock lock(mutex);
        entered = true;
        changed.notify_all();
        // An invalidate that did not wait would return within this window.
        returnedWhileRunning =
            changed.wait_for(lock, std::chrono::milliseconds(100), [&] { return invalidateReturned; });
    });
    std::thread invalidator([&] {
        {
            std::unique_lock lock(mutex);
            ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return entered; }));
        }
        timer->invalidate();
        std::lock_guard lock(mutex);
        invalidateReturned = true;
        changed.notify_all();
    });
    EXPECT_TRUE(timer->fireIfDue(start + 1));
    invalidator.join();
    EXPECT_FALSE(returnedWhileRunning);
    EXPECT_TRUE(invalidateReturned);
}

}  // namespace
