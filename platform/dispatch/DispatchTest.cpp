#include "platform/dispatch/Dispatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/ManualClock.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSThread.h"
#include "platform/foundation/PlatformClock.h"

namespace {

// Counts finished blocks from any thread and lets the test wait for a number of them.
class Tally {
public:
    void add()
    {
        std::lock_guard lock(mutex_);
        ++count_;
        changed_.notify_all();
    }
    bool waitFor(int count)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return count_ >= count; });
    }
    int count()
    {
        std::lock_guard lock(mutex_);
        return count_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

TEST(DispatchTest, GlobalQueuesAreOneQueueForEveryKnownPriority)
{
    dispatch_queue_t queue = dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0);
    ASSERT_NE(queue, nullptr);
    for (long priority : {DISPATCH_QUEUE_PRIORITY_HIGH, DISPATCH_QUEUE_PRIORITY_LOW, DISPATCH_QUEUE_PRIORITY_BACKGROUND})
        EXPECT_EQ(dispatch_get_global_queue(priority, 0), queue) << priority;
    EXPECT_EQ(dispatch_get_global_queue(1, 0), nullptr);
    EXPECT_EQ(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 1), nullptr);
    EXPECT_NE(dispatch_get_main_queue(), queue);
}

TEST(DispatchTest, GlobalQueueRunsEveryBlockFromManyProducersOffTheMainThread)
{
    constexpr int kProducers = 4;
    constexpr int kBlocks = 250;
    Tally tally;
    std::atomic<int> onMain = 0;
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&] {
            for (int i = 0; i < kBlocks; ++i)
                dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_HIGH, 0), [&] {
                    onMain += NSThread::isMainThread();
                    tally.add();
                });
        });
    for (auto& producer : producers)
        producer.join();
    ASSERT_TRUE(tally.waitFor(kProducers * kBlocks));
    EXPECT_EQ(tally.count(), kProducers * kBlocks);
    EXPECT_EQ(onMain, 0);
}

TEST(DispatchTest, TheMainQueueIsDrainedByTheMainRunLoop)
{
    std::string order;
    dispatch_async(dispatch_get_main_queue(), [&] { order += 'A'; });
    NSRunLoop::mainRunLoop()->performBlock([&] { order += 'B'; });
    dispatch_async(dispatch_get_main_queue(), [&] { order += 'C'; });
    EXPECT_EQ(order, "");
    NSRunLoop::mainRunLoop()->runOnce();
    EXPECT_EQ(order, "ABC");
}

TEST(DispatchTest, SyncOnTheMainQueueFromTheMainThreadRunsAtOnce)
{
    bool ran = false;
    dispatch_sync(dispatch_get_main_queue(), [&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_FALSE(NSRunLoop::mainRunLoop()->runOnce());
}

TEST(DispatchTest, SyncOnTheGlobalQueueRunsOnTheCaller)
{
    std::thread::id ranOn;
    dispatch_sync(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0),
                  [&] { ranOn = std::this_thread::get_id(); });
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

// The way screens call a blocking service: on a global queue, then back on the main queue.
TEST(DispatchTest, AGlobalBlockWaitsInSyncUntilTheMainLoopHasRunTheMainBlock)
{
    NSRunLoop* loop = NSRunLoop::mainRunLoop();
    std::atomic<bool> mainBlockOnMain = false;
    std::atomic<bool> syncReturnedAfterIt = false;
    dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), [&] {
        bool ran = false;
        dispatch_sync(dispatch_get_main_queue(), [&] {
            mainBlockOnMain = NSThread::isMainThread();
            ran = true;
        });
        syncReturnedAfterIt = ran;
        loop->stop();
    });
    EXPECT_TRUE(loop->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(30).get()));
    EXPECT_TRUE(mainBlockOnMain);
    EXPECT_TRUE(syncReturnedAfterIt);
}

class DispatchAfterTest : public testing::Test {
protected:
    DispatchAfterTest() { PlatformClock::setCurrent(&clock); }
    ~DispatchAfterTest() override { PlatformClock::setCurrent(nullptr); }

    ManualClock clock;
    NSRunLoop* const loop = NSRunLoop::mainRunLoop();
};

TEST_F(DispatchAfterTest, MainQueueBlocksRunOnTheMainLoopWhenTheirTimeHasCome)
{
    std::string order;
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 2 * NSEC_PER_SEC), dispatch_get_main_queue(), [&] { order += 'B'; });
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, NSEC_PER_SEC / 2), dispatch_get_main_queue(), [&] { order += 'A'; });
    clock.advance(0.25);
    loop->runOnce();
    EXPECT_EQ(order, "");
    clock.advance(0.25);
    loop->runOnce();
    EXPECT_EQ(order, "A");
    clock.advance(1.25);
    loop->runOnce();
    EXPECT_EQ(order, "A");
    clock.advance(0.25);
    loop->runOnce();
    EXPECT_EQ(order, "AB");
}

TEST_F(DispatchAfterTest, GlobalQueueBlocksRunOnAWorkerWhenTheirTimeHasCome)
{
    Tally tally;
    std::atomic<bool> onMain = true;
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, NSEC_PER_SEC), dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0),
                   [&] {
                       onMain = NSThread::isMainThread();
                       tally.add();
                   });
    clock.advance(0.5);
    loop->runOnce();
    clock.advance(0.5);
    loop->runOnce();
    ASSERT_TRUE(tally.waitFor(1));
    EXPECT_FALSE(onMain);
}

TEST_F(DispatchAfterTest, DispatchTimeCountsNanosecondsOnTheInstalledClock)
{
    dispatch_time_t now = dispatch_time(DISPATCH_TIME_NOW, 0);
    clock.advance(1.5);
    EXPECT_EQ(dispatch_time(DISPATCH_TIME_NOW, 0) - now, 1500000000u);
    EXPECT_EQ(dispatch_time(now, 250), now + 250);
}

}  // namespace
