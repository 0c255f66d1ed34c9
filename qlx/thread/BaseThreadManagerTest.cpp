#include <gtest/gtest.h>

#include "qlx/core/BaseObject.h"
#include "qlx/thread/BaseThreadManager.h"
#include "qlx/thread/ThreadTestSupport.h"

namespace {

TEST(BaseThreadManager, ListsLiveThreadObjectsAndForgetsDestroyedOnes)
{
    BaseThreadManager* manager = BaseThreadManager::sharedManager();
    EXPECT_EQ(manager, BaseThreadManager::sharedManager());

    TestWake wake;
    auto* idle = new TestWorker([](TestWorker&) {});
    auto* running = new TestWorker([&](TestWorker& self) { wake.waitWhileRunning(self); });
    running->onWillStop = [&](TestWorker&) { wake.wake(); };
    const BaseThread* idleThread = idle;
    const BaseThread* runningThread = running;
    ASSERT_TRUE(running->start());
    EXPECT_TRUE(manager->containsThread(idleThread));
    EXPECT_TRUE(manager->containsThread(runningThread));

    // A stopped thread object is still alive, and still listed.
    EXPECT_TRUE(running->stop());
    EXPECT_TRUE(manager->containsThread(runningThread));

    BaseObject::release(idle);
    EXPECT_FALSE(manager->containsThread(idleThread));
    EXPECT_TRUE(manager->containsThread(runningThread));
    BaseObject::release(running);
    EXPECT_FALSE(manager->containsThread(runningThread));
}

}  // namespace
