/*
 * Checks when, on which thread and how often a timer calls its object. The fixture installs a
 * manual clock for the length of each test, so the expected counts are exact. Each test creates a
 * timer, runs the current thread's loop for a few seconds and then reads what the ticker recorded.
 */
#include "qlx/timer/BaseTimer.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

#include "platform/foundation/ManualClock.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/PlatformClock.h"
#include "qlx/core/BaseRef.h"

namespace {

class Ticker : public BaseObject {
public:
    void tick()
    {
        ticks.push_back(std::this_thread::get_id());
        if (onTick)
            onTick();
    }
    virtual void tock() { ++tocks; }

    std::vector<std::thread::id> ticks;
    int tocks = 0;
    std::function<void()> onTick;
};

class LateTicker : public Ticker {
public:
    void tock() override { ++lateTocks; }
    int lateTocks = 0;
};

void runFor(double seconds)
{
    NSRunLoop::currentRunLoop()->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(seconds).get());
}

class BaseTimerTest : public testing::Test {
protected:
    BaseTimerTest() { PlatformClock::setCurrent(&clock); }
    // Runs before the members are destroyed, so the platform clock never points at a dead one.
    ~BaseTimerTest() override { PlatformClock::setCurrent(nullptr); }

    ManualClock clock;
    BaseRef<Ticker> ticker = adoptRef(new Ticker());
};

TEST_F(BaseTimerTest, FiresEveryIntervalOnTheCreatingThreadUntilDestroyed)
{
    auto* timer = new BaseTimer(0.5, ticker.get(), &Ticker::tick);
    EXPECT_TRUE(ticker->ticks.empty()) << "only while the run loop runs";
    runFor(2.0);
    // 2.0 s at 0.5 s gives four calls, the one due exactly at the end included.
    EXPECT_EQ(ticker->ticks, std::vector<std::thread::id>(4, std::this_thread::get_id()));

    BaseObject::release(timer);
    runFor(2.0);
    EXPECT_EQ(ticker->ticks.size(), 4u);
}

TEST_F(BaseTimerTest, AVirtualOperationIsCalledThroughTheObjectsOwnClass)
{
    auto late = adoptRef(new LateTicker());
    // The cast lets both arguments deduce the same T, Ticker. The timer is declared after its
    // object and so is destroyed before it.
    auto timer = adoptRef(new BaseTimer(1.0, static_cast<Ticker*>(late.get()), &Ticker::tock));
    runFor(3.0);
    EXPECT_EQ(late->lateTocks, 3);
    EXPECT_EQ(late->tocks, 0);
}

TEST_F(BaseTimerTest, DestroyedFromItsOwnCallItMakesNoFurtherCall)
{
    auto* timer = new BaseTimer(0.25, ticker.get(), &Ticker::tick);
    // The exchange clears the pointer before the release, which destroys the timer while its own
    // call is still running.
    ticker->onTick = [&] { BaseObject::release(std::exchange(timer, nullptr)); };
    runFor(2.0);
    EXPECT_EQ(ticker->ticks.size(), 1u);
    EXPECT_EQ(timer, nullptr);
}

TEST_F(BaseTimerTest, MadeOnAWorkerItFiresOnThatThreadsRunLoop)
{
    std::thread::id workerId;
    std::thread worker([&] {
        workerId = std::this_thread::get_id();
        auto timer = adoptRef(new BaseTimer(0.5, ticker.get(), &Ticker::tick));
        runFor(1.0);
    });
    // The join comes before the reads, so the ticks and the id need no lock.
    worker.join();
    EXPECT_EQ(ticker->ticks, std::vector<std::thread::id>(2, workerId));
}

}  // namespace
