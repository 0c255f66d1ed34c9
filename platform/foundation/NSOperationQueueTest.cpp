#include "platform/foundation/NSOperationQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include "platform/foundation/NSBlockOperation.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSThread.h"

namespace {

TEST(NSOperationQueueTest, ASerialQueueRunsItsOperationsInOrderOneAtATime)
{
    auto queue = makeRef<NSOperationQueue>();
    queue->setMaxConcurrentOperationCount(1);
    std::string order;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    for (char letter : std::string("abcdef"))
        queue->addOperationWithBlock([&, letter] {
            if (running.fetch_add(1) != 0)
                overlapped = true;
            order += letter;
            running.fetch_sub(1);
        });
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(order, "abcdef");
    EXPECT_FALSE(overlapped);
    EXPECT_EQ(queue->operationCount(), 0);
}

TEST(NSOperationQueueTest, ACancelledOperationThatHasNotStartedNeverRuns)
{
    auto queue = makeRef<NSOperationQueue>();
    queue->setMaxConcurrentOperationCount(1);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> blockerStarted;
    queue->addOperationWithBlock([&] {
        blockerStarted.set_value();
        released.wait();
    });
    std::atomic<int> ran{0};
    auto cancelled = NSBlockOperation::blockOperationWithBlock([&] { ++ran; });
    auto kept = NSBlockOperation::blockOperationWithBlock([&] { ran += 10; });
    queue->addOperation(cancelled);
    queue->addOperation(kept);
    blockerStarted.get_future().wait();
    cancelled->cancel();
    release.set_value();
    cancelled->waitUntilFinished();
    kept->waitUntilFinished();
    EXPECT_EQ(ran, 10);
    EXPECT_TRUE(cancelled->isFinished());
    EXPECT_TRUE(cancelled->isCancelled());
}

TEST(NSOperationQueueTest, CancelAllPassesOverEveryWaitingOperationAndARunningOneSeesIt)
{
    auto queue = makeRef<NSOperationQueue>();
    queue->setMaxConcurrentOperationCount(1);
    std::promise<void> started;
    std::atomic<bool> sawCancel{false};
    Ref<NSBlockOperation> running;
    running = NSBlockOperation::blockOperationWithBlock([&] {
        started.set_value();
        while (!running->isCancelled())
            std::this_thread::yield();
        sawCancel = true;
    });
    queue->addOperation(running);
    std::atomic<int> ran{0};
    for (int i = 0; i < 5; ++i)
        queue->addOperationWithBlock([&] { ++ran; });
    started.get_future().wait();
    queue->cancelAllOperations();
    running->cancel();
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(sawCancel);
    EXPECT_EQ(ran, 0);
}

// The shape of a long-lived worker: one endless operation running the run
// loop of its own thread, with a repeating timer, until that loop is stopped.
TEST(NSOperationQueueTest, AnEndlessOperationRunsItsOwnRunLoopOffTheMainThread)
{
    auto queue = makeRef<NSOperationQueue>();
    std::promise<NSRunLoop*> loopReady;
    std::atomic<bool> onMainThread{true};
    std::atomic<bool> sameLoopAsMain{true};
    queue->addOperationWithBlock([&] {
        onMainThread = NSThread::isMainThread();
        NSRunLoop* loop = NSRunLoop::currentRunLoop();
        sameLoopAsMain = loop == NSRunLoop::mainRunLoop();
        loopReady.set_value(loop);
        loop->run();
    });
    NSRunLoop* loop = loopReady.get_future().get();
    std::promise<void> performed;
    loop->performBlock([&] { performed.set_value(); });
    performed.get_future().wait();
    loop->performBlock([loop] { loop->stop(); });
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_FALSE(onMainThread);
    EXPECT_FALSE(sameLoopAsMain);
}

TEST(NSOperationQueueTest, AQueueThatGoesCancelsWhatHasNotStartedAndJoinsItsThreads)
{
    std::atomic<int> ran{0};
    Ref<NSBlockOperation> waiting = NSBlockOperation::blockOperationWithBlock([&] { ran += 10; });
    {
        auto queue = makeRef<NSOperationQueue>();
        queue->setMaxConcurrentOperationCount(1);
        std::promise<void> release;
        std::promise<void> started;
        queue->addOperationWithBlock([&] {
            started.set_value();
            release.get_future().wait();
            ++ran;
        });
        queue->addOperation(waiting);
        started.get_future().wait();
        std::thread releaser([&] {
            // Let the first operation end once the queue is going away (bounded).
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!waiting->isCancelled() && std::chrono::steady_clock::now() < limit)
                std::this_thread::yield();
            release.set_value();
        });
        queue.reset();
        releaser.join();
    }
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(waiting->isFinished());
}

TEST(NSOperationQueueTest, PerformOnMainThreadAndWaitRunsInlineOnTheMainThread)
{
    ASSERT_TRUE(NSThread::isMainThread());
    bool ran = false;
    NSRunLoop::performOnMainThread([&] { ran = true; }, true);
    EXPECT_TRUE(ran);
}

}  // namespace
