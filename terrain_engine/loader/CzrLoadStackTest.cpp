/*
 * Exercises the loader with tasks that record how often, in what order and on which thread they
 * ran. Tests that need a settled queue first occupy the worker with a held blocker task, push and
 * cancel while it runs, then let it go and poll until the tasks are done. Tasks on a test's stack
 * must be finished or out of the queue before the test returns, because the fixture's loader
 * outlives them.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include "terrain_engine/loader/CzrLoadStack.h"

namespace {

// Waits (bounded) for a condition another thread makes true.
bool Eventually(const std::function<bool()>& condition)
{
    // 20000 waits of 500 microseconds bound the poll at no less than 10 seconds; the extra check
    // after the loop catches a last-moment change.
    for (int i = 0; i < 20000; ++i) {
        if (condition())
            return true;
        usleep(500);
    }
    return condition();
}

// Records the order in which passes ran.
struct RunLog {
    std::mutex mutex;
    std::vector<int> order;
    void Add(int name)
    {
        std::lock_guard<std::mutex> lock(mutex);
        order.push_back(name);
    }
    std::vector<int> Order()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return order;
    }
};

class TestTask : public CzrTask
{
public:
    TestTask(int name, int view, int priority, RunLog* log = nullptr) : name(name), view(view), priority(priority), log(log)
    {
    }
    int Run(const std::atomic<bool>* stop) override
    {
        runs.fetch_add(1);
        ranOn = pthread_self();
        if (log)
            log->Add(name);
        // A held task works until it is let go, stopped or aborted.
        while (hold.load() && !stop->load() && !AbortRequested())
            usleep(200);
        // Keeps the stop flag as it stood when the pass ended, to tell a stop from an abort or a
        // plain finish.
        sawStop.store(stop->load());
        return result;
    }
    int Release() override
    {
        releases.fetch_add(1);
        releasedWhileRunning.store(runs.load() > 0 && hold.load());
        return 1;
    }
    int GetKey0() override { return view; }
    int GetKey1() override { return priority; }

    int name;
    int view;
    int priority;
    RunLog* log;
    int result = 1;
    std::atomic<bool> hold{false};
    std::atomic<int> runs{0};
    std::atomic<int> releases{0};
    std::atomic<bool> sawStop{false};
    std::atomic<bool> releasedWhileRunning{false};
    pthread_t ranOn{};
};

// The loader is kept busy by a held task while the queue is arranged.
class LoaderTest : public ::testing::Test
{
protected:
    void Block()
    {
        ASSERT_TRUE(Eventually([&] { return !blocker.IsRunning(); }));
        // A done task is refused by Push, so a second Block in the same test needs this.
        blocker.ClearDone();
        blocker.hold.store(true);
        ASSERT_EQ(loader.Push(&blocker, 1), 1);
        // Waiting until the pass has begun means the blocker has left the queue and is not counted
        // by QueuedCount.
        ASSERT_TRUE(Eventually([&] { return blocker.IsRunning(); }));
    }
    void Unblock() { blocker.hold.store(false); }

    RunLog log;
    TestTask blocker{0, 9, -100, nullptr};
    // Declared last so that it is destroyed first: its destructor stops the thread while blocker
    // and log still exist.
    CzrLoadStack loader;
};

TEST_F(LoaderTest, ImmediatePushRunsOnTheCallingThread)
{
    TestTask task(1, 0, 0);
    task.result = 7;
    EXPECT_EQ(loader.Push(&task, 0), 7);
    EXPECT_TRUE(pthread_equal(task.ranOn, pthread_self()));
    EXPECT_FALSE(task.sawStop.load());
    EXPECT_TRUE(task.IsDone());
    EXPECT_EQ(loader.IsRunning(), 0);  // the thread starts only for queued work
    EXPECT_EQ(loader.Push(&task, 0), 0);  // done: nothing happens
    EXPECT_EQ(loader.Push(nullptr, 1), 0);
    task.ClearDone();
    EXPECT_EQ(loader.Push(&task, 0), 7);
    EXPECT_EQ(task.runs.load(), 2);
}

TEST_F(LoaderTest, QueueRunsByPriorityLaterEqualsFirst)
{
    Block();
    // Pushed in turn, these give the queues a, then b a, then c b a, hence the names 3, 2, 1 in
    // the log.
    TestTask a(1, 0, 5, &log), b(2, 0, 5, &log), c(3, 0, 1, &log);
    EXPECT_EQ(loader.Push(&a, 1), 1);
    EXPECT_EQ(loader.Push(&b, 1), 1);
    EXPECT_EQ(loader.Push(&c, 1), 1);
    EXPECT_EQ(loader.Push(&a, 1), 0);  // already queued: keeps its place
    EXPECT_EQ(loader.QueuedCount(), 3);
    Unblock();
    ASSERT_TRUE(Eventually([&] { return a.IsDone() && b.IsDone() && c.IsDone(); }));
    EXPECT_EQ(log.Order(), (std::vector<int>{3, 2, 1}));
    EXPECT_FALSE(pthread_equal(a.ranOn, pthread_self()));
    TestTask done(4, 0, 0);
    loader.Push(&done, 0);
    EXPECT_EQ(loader.Push(&done, 1), 0);
    EXPECT_EQ(loader.QueuedCount(), 0);
}

TEST_F(LoaderTest, CancelRemovesExactlyTheMatchingTasks)
{
    Block();
    TestTask v3a(1, 3, 2, &log), v4(2, 4, 2, &log), v3b(3, 3, 8, &log);
    for (TestTask* task : {&v3a, &v4, &v3b})
        ASSERT_EQ(loader.Push(task, 1), 1);
    // Key 0 is the view: 3 matches v3a and v3b, while the running blocker has already left the
    // queue.
    loader.Cancel(3, -1, -1, -1);
    EXPECT_EQ(loader.QueuedCount(), 1);
    Unblock();
    ASSERT_TRUE(Eventually([&] { return v4.IsDone(); }));
    EXPECT_EQ(v3a.runs.load(), 0);
    EXPECT_EQ(v3b.runs.load(), 0);
    EXPECT_EQ(v3a.releases.load(), 0);  // cancelling does not release
    loader.Pause();
    // Cancel leaves the tasks' queued flags set; Release with false clears them without walking
    // the queue.
    for (TestTask* task : {&v3a, &v3b})
        loader.Release(task, false);
    loader.Resume();
    TestTask x(5, 1, 0), y(6, 2, 0);
    Block();
    loader.Push(&x, 1);
    loader.Push(&y, 1);
    loader.Cancel(-1, -1, -1, -1);
    EXPECT_EQ(loader.QueuedCount(), 0);
    Unblock();
    loader.Release(&x, false);
    loader.Release(&y, false);
}

TEST_F(LoaderTest, ImmediatePushOfAQueuedTaskTakesItOutOfTheQueue)
{
    Block();
    TestTask task(1, 0, 3, &log);
    ASSERT_EQ(loader.Push(&task, 1), 1);
    // The loader thread is still busy with blocker, so this pass has to happen on the calling
    // thread.
    EXPECT_EQ(loader.Push(&task, 0), 1);
    EXPECT_EQ(loader.QueuedCount(), 0);
    EXPECT_TRUE(pthread_equal(task.ranOn, pthread_self()));
    Unblock();
    ASSERT_TRUE(Eventually([&] { return blocker.IsDone(); }));
    EXPECT_EQ(task.runs.load(), 1);
}

TEST_F(LoaderTest, ReleaseOfARunningTaskWaitsForItsPass)
{
    TestTask task(1, 0, 0);
    // Never let go, so the pass ends through the abort request that Release makes.
    task.hold.store(true);
    ASSERT_EQ(loader.Push(&task, 1), 1);
    ASSERT_TRUE(Eventually([&] { return task.IsRunning(); }));
    EXPECT_EQ(loader.Release(&task, true), 1);  // aborts the pass and waits for it
    EXPECT_EQ(task.releases.load(), 1);
    EXPECT_FALSE(task.IsRunning());
    EXPECT_FALSE(task.AbortRequested());

    TestTask queued(2, 0, 0);
    Block();
    loader.Push(&queued, 1);
    // This task is not running, so Release unlinks its entry and returns without waiting for the
    // blocker.
    EXPECT_EQ(loader.Release(&queued, true), 1);
    EXPECT_FALSE(queued.IsQueued());
    EXPECT_EQ(loader.QueuedCount(), 0);
    Unblock();
    EXPECT_EQ(loader.Release(nullptr, true), 0);
}

TEST_F(LoaderTest, PauseParksBetweenTasksAndStopEndsARunningPass)
{
    // May run before or after the pause takes hold; the test does not depend on which.
    TestTask first(1, 0, 0, &log);
    ASSERT_EQ(loader.Push(&first, 1), 1);
    ASSERT_EQ(loader.Pause(), 1);
    TestTask second(2, 0, 0, &log);
    loader.Push(&second, 1);
    EXPECT_FALSE(second.IsRunning());
    EXPECT_EQ(second.runs.load(), 0);  // nothing runs while paused
    loader.Resume();
    ASSERT_TRUE(Eventually([&] { return second.IsDone(); }));

    TestTask endless(3, 0, 0);
    endless.hold.store(true);
    loader.Push(&endless, 1);
    ASSERT_TRUE(Eventually([&] { return endless.IsRunning(); }));
    // hold stays true, so it is the stop flag passed to Run that ends this pass.
    loader.Stop();
    EXPECT_TRUE(endless.sawStop.load());
    EXPECT_EQ(loader.IsRunning(), 0);
    EXPECT_EQ(loader.QueuedCount(), 0);
}

}  // namespace
