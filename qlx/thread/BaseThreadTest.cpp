#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/testing/CapturingDiagnostics.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/CoreTestSupport.h"
#include "qlx/thread/BaseThread.h"
#include "qlx/thread/BaseThreadManager.h"
#include "qlx/thread/ThreadTestSupport.h"

namespace {

// A body that waits until poked or stopped, with a willStop that wakes it.
BaseRef<TestWorker> waitingWorker(TestWake& wake, std::atomic<int>& bodies)
{
    auto worker = adoptRef(new TestWorker([&](TestWorker& self) {
        ++bodies;
        wake.waitWhileRunning(self);
    }));
    worker->onWillStop = [&](TestWorker&) { wake.wake(); };
    return worker;
}

TEST(BaseThread, StartsOnceAndStartsAgainAfterStop)
{
    TestWake wake;
    std::atomic<int> bodies {0};
    auto worker = waitingWorker(wake, bodies);
    EXPECT_EQ(worker->state(), BaseThread::Idle);
    EXPECT_FALSE(worker->isStarted());
    EXPECT_FALSE(worker->isRunning());
    EXPECT_FALSE(worker->stop());

    ASSERT_TRUE(worker->start());
    // start returns once the body has begun; this one waits, so it runs.
    EXPECT_EQ(worker->state(), BaseThread::Running);
    EXPECT_TRUE(worker->isStarted());
    EXPECT_TRUE(worker->isRunning());
    EXPECT_FALSE(worker->start());
    EXPECT_EQ(worker->state(), BaseThread::Running);

    EXPECT_TRUE(worker->stop());
    EXPECT_EQ(bodies, 1);
    EXPECT_EQ(worker->state(), BaseThread::Idle);
    EXPECT_FALSE(worker->isStarted());
    EXPECT_FALSE(worker->isRunning());
    EXPECT_FALSE(worker->stop());

    ASSERT_TRUE(worker->start());
    EXPECT_TRUE(worker->stop());
    EXPECT_EQ(bodies, 2);
}

TEST(BaseThread, StopFromTheBodyIsRefusedAndTheBodyGoesOn)
{
    TestWake wake;
    TestSignal stopped;
    bool stopFromBody = true;
    bool stateAfterRefusal = false;
    bool reachedTheEnd = false;
    auto worker = adoptRef(new TestWorker([&](TestWorker& self) {
        stopFromBody = self.stop();
        stateAfterRefusal = self.state() == BaseThread::Running && self.isStarted() && self.isRunning();
        stopped.raise();
        wake.waitWhileRunning(self);
        reachedTheEnd = true;
    }));
    worker->onWillStop = [&](TestWorker&) { wake.wake(); };
    ASSERT_TRUE(worker->start());
    ASSERT_TRUE(stopped.wait());
    EXPECT_TRUE(worker->isRunning());
    EXPECT_TRUE(worker->stop());
    EXPECT_FALSE(stopFromBody);
    EXPECT_TRUE(stateAfterRefusal);
    EXPECT_TRUE(reachedTheEnd);
}

// The body waits for willStop alone, so it is still in its body when
// willStop looks, whether or not it had entered `run` when the stop came
// (start only waits for the body to begin): `run` is called all the same.
TEST(BaseThread, StopClearsTheFlagBeforeWillStopAndJoins)
{
    TestSignal stopping;
    std::atomic<int> bodies {0};
    std::atomic<bool> runningOnceWoken {true};
    auto worker = adoptRef(new TestWorker([&](TestWorker& self) {
        ++bodies;
        EXPECT_TRUE(stopping.wait());
        runningOnceWoken = self.isRunning();
    }));
    bool runningInWillStop = true;
    int stateInWillStop = -1;
    worker->onWillStop = [&](TestWorker& self) {
        runningInWillStop = self.isRunning();
        stateInWillStop = self.state();
        stopping.raise();
    };
    ASSERT_TRUE(worker->start());
    EXPECT_TRUE(worker->stop());
    EXPECT_FALSE(runningInWillStop);
    EXPECT_EQ(stateInWillStop, BaseThread::StopRequested);
    EXPECT_FALSE(runningOnceWoken);
    EXPECT_EQ(bodies, 1);  // joined: the body ran once and has returned
    EXPECT_EQ(worker->state(), BaseThread::Idle);
}

TEST(BaseThread, ABodyThatReturnsFinishesAndStaysStartedUntilStopped)
{
    auto worker = adoptRef(new TestWorker([](TestWorker&) {}));
    ASSERT_TRUE(worker->start());
    worker->waitForState(BaseThread::Finished);
    EXPECT_TRUE(worker->isStarted());
    EXPECT_FALSE(worker->start());
    EXPECT_TRUE(worker->stop());
    EXPECT_EQ(worker->state(), BaseThread::Idle);
    EXPECT_FALSE(worker->isStarted());
}

// The object with retainSelf whose other owners all let go ends its own
// thread and is destroyed there, without a join.
TEST(BaseThread, ARetainSelfObjectEndsWhenItsLastOtherOwnerLetsGo)
{
    TestWake wake;
    TestSignal destroyed;
    pthread_t bodyThread {};
    pthread_t destroyedOn {};
    auto* worker = new TestWorker([&](TestWorker& self) {
        bodyThread = pthread_self();
        wake.waitWhileRunning(self);
    });
    const BaseThread* thread = worker;
    worker->onDestroyed = [&] {
        destroyedOn = pthread_self();
        destroyed.raise();
    };
    ASSERT_TRUE(worker->start());
    EXPECT_EQ(worker->retainCount(), 2);  // ours and the body's
    EXPECT_TRUE(worker->isRunning());

    BaseObject::release(worker);
    wake.wake();
    ASSERT_TRUE(destroyed.wait());
    EXPECT_TRUE(pthread_equal(destroyedOn, bodyThread));
    EXPECT_FALSE(pthread_equal(destroyedOn, pthread_self()));
    EXPECT_FALSE(BaseThreadManager::sharedManager()->containsThread(thread));
}

// A thread object that leaves its thread to the mixin's destructor.
class SelfEndingWorker : public BaseObject, public DestructionProbe, public BaseThread {
public:
    SelfEndingWorker() : BaseThread(true) {}

protected:
    void run() override { new (0) CountedObject(); }
};

// Whichever of the owner and the ending body lets go last destroys the
// object: on the body's thread the mixin detaches it, elsewhere it joins it.
// Both orders must be clean (the sanitizers watch them).
TEST(BaseThread, AFinishedRetainSelfObjectCanBeLetGoFromEitherSide)
{
    int live = CountedObject::live;
    for (int i = 0; i < 200; ++i) {
        TestSignal destroyed;
        auto* worker = new SelfEndingWorker();
        worker->onDestroyed = [&] { destroyed.raise(); };
        ASSERT_TRUE(worker->start());
        worker->waitForState(BaseThread::Finished);
        BaseObject::release(worker);
        ASSERT_TRUE(destroyed.wait());
    }
    EXPECT_EQ(CountedObject::live, live);
}

TEST(BaseThread, ExceptionsLeavingRunEndTheThreadNormallyAndAreReported)
{
    struct Case {
        const char* what;
        void (*raise)();
        const char* reported;
    };
    const Case cases[] = {
        {"a base object, released by the catcher", [] { throw new CountedObject(); }, "object of class BaseObject"},
        {"a zero-terminated string", [] { throw "string failure"; }, "string failure"},
        {"a standard exception", [] { throw std::runtime_error("standard failure"); }, "standard failure"},
        {"anything else", [] { throw 42; }, "of unknown type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int live = CountedObject::live;
        auto worker = adoptRef(new TestWorker([&](TestWorker&) { c.raise(); }, "ThrowingWorker"));
        CapturingDiagnostics diagnostics;
        ASSERT_TRUE(worker->start());
        worker->waitForState(BaseThread::Finished);
        const std::string errors = diagnostics.text(Diagnostics::Level::error, "qlx.thread");
        EXPECT_TRUE(worker->stop());
        EXPECT_EQ(CountedObject::live, live);

        char expected[256];
        std::snprintf(expected, sizeof expected, "Thread ThrowingWorker (%p): run ended by an exception: %s\n",
                      static_cast<const void*>(worker.get()), c.reported);
        EXPECT_NE(errors.find(expected), std::string::npos) << errors;
    }
}

TEST(BaseThread, TheBodyRunsInsideItsOwnAutoreleasePool)
{
    int live = CountedObject::live;
    bool hadPool = false;
    int aliveDuringBody = 0;
    auto worker = adoptRef(new TestWorker([&](TestWorker&) {
        hadPool = BaseAutoreleasePool::poolAtDepth(0) != nullptr;
        for (int pass = 0; pass < 50; ++pass) {
            BaseAutoreleasePool passPool;
            new (0) CountedObject();
        }
        // Owned by the body's pool until the body ends.
        new (0) CountedObject();
        aliveDuringBody = CountedObject::live - live;
    }));
    ASSERT_TRUE(worker->start());
    worker->waitForState(BaseThread::Finished);
    EXPECT_TRUE(worker->stop());
    EXPECT_TRUE(hadPool);
    EXPECT_EQ(aliveDuringBody, 1);
    EXPECT_EQ(CountedObject::live, live);
}

TEST(BaseThread, KnowsTheMainThreadAndTheCurrentBody)
{
    EXPECT_TRUE(isMainThread());
    EXPECT_EQ(BaseThread::currentThread(), nullptr);

    bool mainInBody = true;
    const BaseThread* currentInBody = nullptr;
    auto worker = adoptRef(new TestWorker([&](TestWorker&) {
        mainInBody = isMainThread();
        currentInBody = BaseThread::currentThread();
    }));
    ASSERT_TRUE(worker->start());
    worker->waitForState(BaseThread::Finished);
    EXPECT_TRUE(worker->stop());
    EXPECT_FALSE(mainInBody);
    EXPECT_EQ(currentInBody, static_cast<const BaseThread*>(worker.get()));

    bool mainInPlainThread = true;
    const BaseThread* currentInPlainThread = worker.get();
    std::thread plain([&] {
        mainInPlainThread = isMainThread();
        currentInPlainThread = BaseThread::currentThread();
    });
    plain.join();
    EXPECT_FALSE(mainInPlainThread);
    EXPECT_EQ(currentInPlainThread, nullptr);
}

TEST(BaseThread, NamesItsSystemThreadAfterTheClassAndAddress)
{
    struct Case {
        const char* className;
        bool longName;
    };
    for (const Case& c : {Case {"AVeryLongWorkerClassName", true}, Case {"W", false}}) {
        SCOPED_TRACE(c.className);
        char name[32] = {};
        auto worker = adoptRef(new TestWorker(
            [&](TestWorker&) { pthread_getname_np(pthread_self(), name, sizeof name); }, c.className));
        ASSERT_TRUE(worker->start());
        worker->waitForState(BaseThread::Finished);
        EXPECT_TRUE(worker->stop());
        if (c.longName) {
            EXPECT_STREQ(name, "AVeryLongWorker");
        } else {
            char full[64];
            std::snprintf(full, sizeof full, "W (%p)", static_cast<void*>(static_cast<BaseObject*>(worker.get())));
            EXPECT_EQ(std::string(name), std::string(full).substr(0, 15));
        }
    }
}

// A worker that posts a message to the main thread and waits for it to be
// taken, while the main thread (never taking it) stops the worker: the wait
// follows the documented contract and gives up, so stop returns.
TEST(BaseThread, StopIsNotHeldOnAWorkerWaitingForTheStoppingThread)
{
    std::mutex lock;
    std::condition_variable changed;
    bool posted = false;
    bool taken = false;
    bool gaveUp = false;
    auto worker = adoptRef(new TestWorker([&](TestWorker&) {
        BaseThread* self = BaseThread::currentThread();
        std::unique_lock<std::mutex> held(lock);
        posted = true;
        changed.notify_all();
        bool ended = changed.wait_for(held, kTestWaitBound, [&] { return taken || !self->isRunning(); });
        gaveUp = ended && !taken;
    }));
    worker->onWillStop = [&](TestWorker&) {
        std::lock_guard<std::mutex> guard(lock);
        changed.notify_all();
    };
    ASSERT_TRUE(worker->start());
    {
        std::unique_lock<std::mutex> held(lock);
        ASSERT_TRUE(changed.wait_for(held, kTestWaitBound, [&] { return posted; }));
    }
    EXPECT_TRUE(worker->stop());
    EXPECT_TRUE(gaveUp);
}

}  // namespace
