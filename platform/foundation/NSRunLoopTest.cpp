/*
 * Drives run loops through passes, nested runs, stops and calls between threads. The fixture
 * installs a manual clock and works on the process-wide main loop, so each test must leave that
 * loop empty for the next; its destructor sees to this. Tests either advance the clock and run
 * single passes, or start a run that carries time forward to the next timer. Worker threads report
 * through captured locals, which are read after the join or are atomic. The final test uses the
 * system clock, with real threads blocking on the main loop.
 */
#include "platform/foundation/NSRunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/ManualClock.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSThread.h"
#include "platform/foundation/PlatformClock.h"

namespace {

// The main run loop on a manual clock: the test moves time and runs passes, and
// a run that waits for a timer jumps to it at once.
class NSRunLoopTest : public testing::Test {
protected:
    NSRunLoopTest() { PlatformClock::setCurrent(&clock); }
    ~NSRunLoopTest() override
    {
        // The timers' blocks refer to locals of a test body that has already ended, so they must
        // be invalid before the passes below run.
        for (auto& timer : timers)
            timer->invalidate();
        // The main loop outlives the test. Passes repeat until one runs nothing, which empties the
        // queue and drops the invalid timers; the clock is removed only afterwards, because each
        // pass reads it.
        while (loop->runOnce()) {
        }
        PlatformClock::setCurrent(nullptr);
    }

    Ref<NSTimer> schedule(double interval, bool repeats, NSTimer::Block block)
    {
        auto timer = NSTimer::scheduledTimerWithTimeInterval(interval, repeats, std::move(block));
        timers.push_back(timer);
        return timer;
    }

    ManualClock clock;
    NSRunLoop* const loop = NSRunLoop::mainRunLoop();
    std::vector<Ref<NSTimer>> timers;
};

TEST_F(NSRunLoopTest, APassFiresTheDueTimersInFireDateOrder)
{
    std::string order;
    schedule(2, false, [&](NSTimer*) { order += 'A'; });
    schedule(1, true, [&](NSTimer*) { order += 'B'; });
    schedule(1.5, false, [&](NSTimer*) { order += 'C'; });
    EXPECT_FALSE(loop->runOnce());
    clock.advance(0.5);
    EXPECT_FALSE(loop->runOnce());
    clock.advance(2.5);
    // At 3 seconds B (due at 1), C (1.5) and A (2) fire in that order. B also missed its turns at
    // 2 and 3 but fires only once in the pass.
    EXPECT_TRUE(loop->runOnce());
    EXPECT_EQ(order, "BCA");
    clock.advance(1);
    loop->runOnce();
    EXPECT_EQ(order, "BCAB");
}

TEST_F(NSRunLoopTest, ATimerSetUnderOneManualClockIsNotInTheFutureOfTheNext)
{
    int fired = 0;
    clock.advance(600);
    // Due at 601 seconds by the first clock's count. The run on the second clock lasts 1.5
    // seconds, enough for one firing and too short for another.
    schedule(1, true, [&](NSTimer*) { ++fired; });
    {
        ManualClock later;
        PlatformClock::setCurrent(&later);
        loop->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(1.5).get());
        // Put back before the inner clock leaves its scope, so that the current clock never points
        // at a destroyed one.
        PlatformClock::setCurrent(&clock);
    }
    EXPECT_EQ(fired, 1);
}

TEST_F(NSRunLoopTest, ANestedRunKeepsOtherTimersFiringAndStopEndsOnlyIt)
{
    int ticks = 0;
    int ticksWhenNestedRunEnded = -1;
    std::vector<std::string> events;
    const double start = clock.monotonicSeconds();
    schedule(1, true, [&](NSTimer*) { ++ticks; });
    schedule(1.5, false, [&](NSTimer*) {
        events.push_back("enter");
        bool stopped = loop->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(100).get());
        events.push_back(stopped ? "stopped" : "reached its limit");
        ticksWhenNestedRunEnded = ticks;
    });
    // Comes while the nested run is in progress, so that run takes the stop and the outer one goes
    // on to its limit.
    schedule(4.25, false, [&](NSTimer*) { loop->stop(); });

    bool outerStopped = loop->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(10).get());

    EXPECT_FALSE(outerStopped);
    EXPECT_EQ(events, (std::vector<std::string>{"enter", "stopped"}));
    EXPECT_EQ(ticksWhenNestedRunEnded, 4);  // at 1, then 2, 3 and 4 inside the nested run
    // The tick at 10 falls on the outer deadline and still counts, because a run makes its pass
    // before it looks at the deadline.
    EXPECT_EQ(ticks, 10);
    EXPECT_EQ(clock.monotonicSeconds(), start + 10);
}

TEST_F(NSRunLoopTest, RunReturnsWhenStopped)
{
    bool overran = false;
    schedule(3, false, [&](NSTimer*) { loop->stop(); });
    // A fallback: should the first stop be lost, this one ends the run and the test fails instead
    // of running on for ever.
    schedule(1000, false, [&](NSTimer*) {
        overran = true;
        loop->stop();
    });
    loop->run();
    EXPECT_FALSE(overran);
}

TEST_F(NSRunLoopTest, AStopOutsideARunIsNotKeptForTheNextRun)
{
    const double start = clock.monotonicSeconds();
    // No run is in progress, so the request is dropped. Were it kept, the run below would return
    // true at once instead of using its 5 seconds.
    loop->stop();
    EXPECT_FALSE(loop->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(5).get()));
    EXPECT_EQ(clock.monotonicSeconds(), start + 5);
}

TEST_F(NSRunLoopTest, PerformedBlocksRunInOrderAndWhatTheyQueueWaitsForTheNextPass)
{
    std::string order;
    loop->performBlock([&] { order += 'A'; });
    loop->performBlock([&] {
        order += 'B';
        // Queued when the pass has already counted its two blocks, so C is left for the second
        // pass.
        loop->performBlock([&] { order += 'C'; });
    });
    EXPECT_TRUE(loop->runOnce());
    EXPECT_EQ(order, "AB");
    EXPECT_TRUE(loop->runOnce());
    EXPECT_EQ(order, "ABC");
    EXPECT_FALSE(loop->runOnce());
}

TEST_F(NSRunLoopTest, PerformAfterDelayWaitsForTheClock)
{
    int calls = 0;
    loop->performAfterDelay([&] { ++calls; }, 0.5);
    clock.advance(0.25);
    loop->runOnce();
    EXPECT_EQ(calls, 0);
    // Two quarters add up to the delay of 0.5, and a timer whose date equals the current time is
    // due.
    clock.advance(0.25);
    loop->runOnce();
    EXPECT_EQ(calls, 1);
    clock.advance(5);
    loop->runOnce();
    EXPECT_EQ(calls, 1);
}

TEST_F(NSRunLoopTest, PerformOnMainThreadFromTheMainThread)
{
    int calls = 0;
    // Runs before the call returns, without any pass of the loop.
    NSRunLoop::performOnMainThread([&] { ++calls; }, true);
    EXPECT_EQ(calls, 1);
    NSRunLoop::performOnMainThread([&] { ++calls; }, false);
    EXPECT_EQ(calls, 1);
    loop->runOnce();
    EXPECT_EQ(calls, 2);
}

TEST_F(NSRunLoopTest, EachThreadHasItsOwnLoopAndOnlyItRunsIt)
{
    EXPECT_TRUE(NSThread::isMainThread());
    EXPECT_EQ(NSRunLoop::currentRunLoop(), loop);

    bool workerIsMain = true;
    NSRunLoop* workerLoop = nullptr;
    // The worker's loop may be gone after the join, so these pointers are only compared, never
    // followed.
    NSRunLoop* workerLoopAgain = nullptr;
    std::string refusal;
    std::thread worker([&] {
        workerIsMain = NSThread::isMainThread();
        workerLoop = NSRunLoop::currentRunLoop();
        workerLoopAgain = NSRunLoop::currentRunLoop();
        // Caught inside the worker, since an exception that leaves a thread's function ends the
        // process.
        try {
            NSRunLoop::mainRunLoop()->runOnce();
        } catch (const NSException& exception) {
            refusal = exception.name();
        }
    });
    worker.join();
    EXPECT_FALSE(workerIsMain);
    EXPECT_NE(workerLoop, loop);
    EXPECT_EQ(workerLoop, workerLoopAgain);
    EXPECT_EQ(refusal, NSInternalInconsistencyException);
}

TEST_F(NSRunLoopTest, TimersOfAWorkerThreadFireOnThatThread)
{
    std::thread::id firedOn;
    bool stopped = false;
    // The main thread only joins and never advances the clock, so the worker's own wait has to
    // bring time to the timer's date at 2 seconds.
    std::thread worker([&] {
        auto timer = NSTimer::scheduledTimerWithTimeInterval(2, false, [&](NSTimer*) {
            firedOn = std::this_thread::get_id();
            NSRunLoop::currentRunLoop()->stop();
        });
        stopped = NSRunLoop::currentRunLoop()->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(60).get());
        timer->invalidate();
        EXPECT_EQ(firedOn, std::this_thread::get_id());
    });
    worker.join();
    EXPECT_TRUE(stopped);
    EXPECT_NE(firedOn, std::thread::id());
}

// A held worker's periodic timer fires only as the test moves time: it no
// longer races the clock ahead of the test's own timers.
TEST_F(NSRunLoopTest, AHeldWorkersTimersFollowTheTestsTime)
{
    clock.holdWorkers();
    std::atomic<int> fired {0};
    std::atomic<NSRunLoop*> workerLoop {nullptr};
    std::thread worker([&] {
        auto timer = NSTimer::scheduledTimerWithTimeInterval(0.02, true, [&](NSTimer*) { ++fired; });
        // Published after the timer is scheduled, so once the main thread sees the pointer, the
        // timer exists.
        workerLoop = NSRunLoop::currentRunLoop();
        NSRunLoop::currentRunLoop()->run();
        timer->invalidate();
    });
    while (!workerLoop)
        std::this_thread::yield();
    const double start = clock.monotonicSeconds();
    bool mainTimerFired = false;
    schedule(1.0, false, [&](NSTimer*) { mainTimerFired = true; });
    for (int pass = 0; pass < 50; ++pass)
        loop->runOnce();
    EXPECT_EQ(clock.monotonicSeconds(), start) << "the worker moved the test's time";
    EXPECT_FALSE(mainTimerFired);
    clock.advance(0.1);
    // Waits in real time, since the worker needs a moment to wake: up to 2000 sleeps of at least a
    // millisecond each.
    for (int tries = 0; tries < 2000 && fired == 0; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GT(fired.load(), 0) << "a move of time wakes the held worker";
    // The stop is queued rather than called from here, so it happens inside the worker's run and
    // cannot be dropped for coming before it.
    workerLoop.load()->performBlock([] { NSRunLoop::currentRunLoop()->stop(); });
    worker.join();
}

// On the system clock: workers block on the real main loop.
TEST(NSRunLoopMainThreadTest, AWorkerWaitsUntilTheMainLoopHasRunItsBlock)
{
    constexpr int kWorkers = 3;
    NSRunLoop* loop = NSRunLoop::mainRunLoop();
    std::atomic<int> ran = 0;
    std::atomic<bool> allOnMain = true;
    // Each worker writes only its own element: 1 if its block had run when the call returned, 0 if
    // not, and -1 if never written.
    std::vector<int> ranBeforeReturn(kWorkers, -1);
    std::vector<std::thread> workers;
    for (int i = 0; i < kWorkers; ++i)
        workers.emplace_back([&, i] {
            bool mine = false;
            NSRunLoop::performOnMainThread(
                [&] {
                    allOnMain = allOnMain && NSThread::isMainThread();
                    mine = true;
                    // The third block to run ends the main loop's run; its worker is still
                    // released, because the signal follows as the block returns.
                    if (++ran == kWorkers)
                        loop->stop();
                },
                true);
            ranBeforeReturn[static_cast<std::size_t>(i)] = mine;
        });

    // Has to come before the joins: the workers wait for this loop, and joining them first would
    // block both sides.
    bool stopped = loop->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(30).get());
    for (auto& worker : workers)
        worker.join();

    EXPECT_TRUE(stopped);
    EXPECT_EQ(ran, kWorkers);
    EXPECT_TRUE(allOnMain);
    EXPECT_EQ(ranBeforeReturn, std::vector<int>(kWorkers, 1));
}

}  // namespace
