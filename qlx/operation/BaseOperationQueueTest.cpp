#include "qlx/operation/BaseOperationQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/eventloop/EventLoopTestSupport.h"
#include "qlx/operation/BaseOperation.h"
#include "qlx/thread/ThreadTestSupport.h"

namespace {

// The names of the operations that ran, in order, and the threads they ran on.
class RunLog {
public:
    void add(const std::string& name)
    {
        std::lock_guard<std::mutex> guard(lock_);
        names_.push_back(name);
        threads_.push_back(std::this_thread::get_id());
    }
    std::vector<std::string> names()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return names_;
    }
    std::vector<std::thread::id> threads()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return threads_;
    }

private:
    std::mutex lock_;
    std::vector<std::string> names_;
    std::vector<std::thread::id> threads_;
};

// An operation whose work is its own `main`.
class Job : public BaseOperation {
public:
    Job(std::string name, RunLog& log, std::function<void()> work = {})
        : name_(std::move(name)), log_(log), work_(std::move(work))
    {
    }

protected:
    void main() override
    {
        log_.add(name_);
        if (work_)
            work_();
    }

private:
    std::string name_;
    RunLog& log_;
    std::function<void()> work_;
};

// Blocks the worker until opened.
struct Gate {
    TestSignal entered;
    TestSignal open;
    std::function<void()> work()
    {
        return [this] {
            entered.raise();
            open.wait();
        };
    }
};

// A queue that tells which thread destroys it.
class WatchedQueue : public BaseOperationQueue {
public:
    explicit WatchedQueue(uint32_t maxPending) : BaseOperationQueue(maxPending) {}
    ~WatchedQueue() override
    {
        destroyedOn = std::this_thread::get_id();
        destroyed.raise();
    }
    static inline std::thread::id destroyedOn;
    static inline TestSignal destroyed;
};

// True as soon as the condition holds; false when the time passed first.
bool holdsWithin(std::chrono::milliseconds time, const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + time;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

BaseRef<Job> job(const char* name, RunLog& log, std::function<void()> work = {})
{
    return adoptRef(new Job(name, log, std::move(work)));
}

// A queue whose worker is held inside a first operation until the gate opens,
// so what the test adds next stays pending.
class GatedQueueTest : public ::testing::Test {
protected:
    // The worker still uses the gate and the log until the gate's operation
    // has finished, so the fixture waits for that before they go.
    ~GatedQueueTest() override
    {
        gate.open.raise();
        if (gateJob) {
            EXPECT_TRUE(eventually([&] { return gateJob->isFinished(); }));
        }
    }
    void hold(uint32_t maxPending)
    {
        queue = adoptRef(new BaseOperationQueue(maxPending));
        gateJob = job("gate", log, gate.work());
        queue->addOperation(gateJob.get(), 0);
        ASSERT_TRUE(gate.entered.wait());
    }

    BaseAutoreleasePool pool;
    RunLog log;
    Gate gate;
    BaseRef<BaseOperationQueue> queue;
    BaseRef<Job> gateJob;
};

TEST(BaseOperationQueue, OperationsOfConcurrentProducersRunOneAtATimeInTheirOrderOnOneThread)
{
    constexpr int kProducers = 4;
    constexpr int kOperations = 100;
    BaseAutoreleasePool pool;
    auto queue = adoptRef(new BaseOperationQueue(0));
    RunLog log;
    std::atomic<int> running {0};
    std::atomic<int> overlaps {0};
    auto work = [&] {
        if (++running > 1)
            ++overlaps;
        --running;
    };
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            BaseAutoreleasePool producerPool;
            for (int i = 0; i < kOperations; ++i)
                queue->addOperation(job((std::to_string(p) + ":" + std::to_string(i)).c_str(), log, work).get(), 0);
        });
    }
    for (std::thread& producer : producers)
        producer.join();
    queue->waitUntilEmpty();
    auto last = job("last", log);
    queue->addOperation(last, 0);
    ASSERT_TRUE(eventually([&] { return last->isFinished(); }));

    std::vector<std::string> names = log.names();
    ASSERT_EQ(names.size(), static_cast<std::size_t>(kProducers * kOperations + 1));
    std::vector<int> next(kProducers, 0);
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        int producer = names[i][0] - '0';
        EXPECT_EQ(names[i], std::to_string(producer) + ":" + std::to_string(next[producer]++));
    }
    EXPECT_EQ(overlaps, 0);
    std::vector<std::thread::id> threads = log.threads();
    EXPECT_NE(threads.front(), std::this_thread::get_id());
    for (std::thread::id thread : threads)
        EXPECT_EQ(thread, threads.front());
}

TEST_F(GatedQueueTest, AnOperationAddedAtTheFrontRunsNext)
{
    hold(0);
    queue->addOperation(job("back", log).get(), 0);
    queue->addOperation(job("front1", log).get(), 1);
    queue->addOperation(job("front2", log).get(), 1);
    gate.open.raise();
    queue->waitUntilEmpty();
    auto last = job("last", log);
    queue->addOperation(last, 0);
    ASSERT_TRUE(eventually([&] { return last->isFinished(); }));
    EXPECT_EQ(log.names(), (std::vector<std::string> {"gate", "front2", "front1", "back", "last"}));
}

TEST_F(GatedQueueTest, CancelledOperationsAreNotRun)
{
    hold(0);

    auto early = job("early", log);
    early->cancel();
    queue->addOperation(early, 0);
    EXPECT_EQ(early->retainCount(), 1) << "not listed";

    auto listed = job("listed", log);
    auto all1 = job("all1", log);
    auto all2 = job("all2", log);
    queue->addOperation(listed, 0);
    listed->cancel();
    queue->addOperation(all1, 0);
    queue->addOperation(all2, 0);
    queue->cancelAllOperations();
    auto kept = job("kept", log);
    queue->addOperation(kept, 0);
    gate.open.raise();
    ASSERT_TRUE(eventually([&] { return kept->isFinished(); }));

    EXPECT_EQ(log.names(), (std::vector<std::string> {"gate", "kept"}));
    EXPECT_FALSE(early->isFinished()) << "never taken";
    for (Job* skipped : {listed.get(), all1.get(), all2.get()}) {
        EXPECT_TRUE(skipped->isCancelled());
        EXPECT_TRUE(skipped->isFinished()) << "taken and dropped";
    }
}

TEST(BaseOperationQueue, ATargetGetsTheMessageWithItsOperationWhileTheWorkRuns)
{
    static BaseString kOperationKey("__base_operation_object__"_lit);
    struct Handler : BaseObject {
        BaseObject* foundOperation = nullptr;
        std::string value;
        BaseObject* firstArgument = this;
        BaseObject* handleMessage(BaseObject* argument1, BaseObject* argument2) override
        {
            firstArgument = argument1;
            auto* message = static_cast<BaseDictionary*>(argument2);
            foundOperation = message->objectForKey(&kOperationKey);
            value = message->stringForKey(BaseString::fromLiteral("k"), BaseString::fromLiteral(""))->cString();
            return nullptr;
        }
    };
    BaseAutoreleasePool pool;
    auto queue = adoptRef(new BaseOperationQueue(0));
    auto handler = adoptRef(new Handler());
    auto message = adoptRef(new BaseDictionary());
    message->setObjectForKey(BaseString::fromLiteral("v"), BaseString::fromLiteral("k"));

    auto operation = adoptRef(new BaseOperation());
    operation->setTarget(handler, message);
    EXPECT_EQ(message->count(), 1u) << "the operation works on a copy";
    queue->addOperation(operation, 0);
    ASSERT_TRUE(eventually([&] { return operation->isFinished(); }));
    EXPECT_EQ(handler->firstArgument, nullptr);
    EXPECT_EQ(handler->foundOperation, operation.get());
    EXPECT_EQ(handler->value, "v");
    EXPECT_TRUE(eventually([&] { return operation->retainCount() == 1; }))
        << "neither the queue nor the message holds the operation any more";
}

TEST_F(GatedQueueTest, ABoundedQueueHoldsProducersUntilTheWorkerTakesAnOperation)
{
    hold(1);
    queue->addOperation(job("first", log).get(), 0);

    auto second = job("second", log);
    TestSignal adding;
    TestSignal added;
    std::thread producer([&] {
        BaseAutoreleasePool producerPool;
        adding.raise();
        queue->addOperation(second, 0);
        added.raise();
    });
    ASSERT_TRUE(adding.wait());
    // The queue is full while the worker is held: for two of the producer's
    // polling periods the operation stays out of the list.
    EXPECT_FALSE(holdsWithin(std::chrono::milliseconds(100), [&] { return second->retainCount() > 1; }));
    gate.open.raise();
    EXPECT_TRUE(added.wait());
    producer.join();
    ASSERT_TRUE(eventually([&] { return second->isFinished(); }));
    EXPECT_EQ(log.names(), (std::vector<std::string> {"gate", "first", "second"}));
}

TEST(BaseOperationQueue, AReleasedQueueDropsItsPendingOperationsAndEndsOnItsWorker)
{
    BaseAutoreleasePool pool;
    RunLog log;
    Gate gate;
    auto* queue = new WatchedQueue(0);
    std::thread::id worker;
    queue->addOperation(job("gate", log, [&] {
                            worker = std::this_thread::get_id();
                            gate.work()();
                        }).get(),
                        0);
    ASSERT_TRUE(gate.entered.wait());
    auto pending1 = job("pending1", log);
    auto pending2 = job("pending2", log);
    queue->addOperation(pending1, 0);
    queue->addOperation(pending2, 0);

    BaseObject::release(queue);
    gate.open.raise();
    ASSERT_TRUE(WatchedQueue::destroyed.wait());
    EXPECT_EQ(WatchedQueue::destroyedOn, worker);
    // The pending operations are let go once the queue's own part is gone.
    for (Job* dropped : {pending1.get(), pending2.get()}) {
        EXPECT_TRUE(eventually([&] { return dropped->retainCount() == 1; }));
        EXPECT_TRUE(dropped->isCancelled());
        EXPECT_TRUE(dropped->isFinished());
    }
    EXPECT_EQ(log.names(), (std::vector<std::string> {"gate"}));
}

using BaseOperationQueueEventLoopTest = EventLoopTest;

TEST_F(BaseOperationQueueEventLoopTest, CancellingAnOperationThatWaitsOnTheLoopEndsItsWait)
{
    BaseAutoreleasePool pool;
    auto queue = adoptRef(new BaseOperationQueue(0));
    RunLog log;
    auto data = adoptRef(new BaseDictionary());
    TestSignal gaveUp;
    auto operation = job("poster", log, [&] {
        loop->postMessage(BaseString::fromLiteral("FromOperation"), data, nullptr, 1);
        gaveUp.raise();
    });
    queue->addOperation(operation, 0);
    ASSERT_TRUE(eventually([&] { return data->retainCount() == 2; }));

    // The loop does not tick while its thread waits in cancel (done
    // elsewhere, so that a deadlock fails the test instead of hanging it).
    auto cancelling = std::async(std::launch::async, [&] { operation->cancel(); });
    ASSERT_EQ(cancelling.wait_for(kTestWaitBound), std::future_status::ready);
    EXPECT_TRUE(gaveUp.wait());
    EXPECT_TRUE(operation->isCancelled());
    EXPECT_TRUE(operation->isFinished());
}

}  // namespace

TEST_F(GatedQueueTest, TheQueueIsIdleOnlyOnceTheWorkAddedHasRun)
{
    auto fresh = adoptRef(new BaseOperationQueue(0));
    EXPECT_TRUE(fresh->isIdle()) << "a new queue";

    hold(0);
    EXPECT_FALSE(queue->isIdle()) << "while an operation runs";
    auto next = job("next", log);
    queue->addOperation(next, 0);
    EXPECT_FALSE(queue->isIdle());
    gate.open.raise();
    ASSERT_TRUE(eventually([&] { return queue->isIdle(); }));
    EXPECT_TRUE(next->isFinished()) << "idle is never seen before the last operation ended";

    // A queue whose worker waits with nothing to do is not idle once work is added.
    auto later = job("later", log);
    queue->addOperation(later, 0);
    EXPECT_FALSE(queue->isIdle() && !later->isFinished());
    ASSERT_TRUE(eventually([&] { return queue->isIdle(); }));
    EXPECT_TRUE(later->isFinished());
}

TEST_F(GatedQueueTest, WaitingUntilEmptySetsTheIdleFlagWhileTheLastOperationStillRuns)
{
    hold(0);
    queue->waitUntilEmpty();
    EXPECT_TRUE(queue->isIdle());
    EXPECT_EQ(log.names(), (std::vector<std::string> {"gate"}));
    gate.open.raise();
}
