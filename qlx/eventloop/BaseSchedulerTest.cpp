/*
 * Checks the scheduler on a manual clock, driven by hand, by the event loop's tick and as its own
 * thread. A recording target turns each message into a string, and a test moves the clock, runs a
 * pass and compares what take returns.
 */
#include "qlx/eventloop/BaseScheduler.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/eventloop/BaseScheduledItem.h"
#include "qlx/eventloop/EventLoopTestSupport.h"

namespace {

// Records the messages it is sent, "<argument1>/<argument2>".
class Target : public BaseObject {
public:
    BaseObject* handleMessage(BaseObject* argument1, BaseObject* argument2) override
    {
        std::string entry = std::string(argument1 ? static_cast<BaseString*>(argument1)->cString() : "-") + "/" +
                            (argument2 ? static_cast<BaseString*>(argument2)->cString() : "-");
        {
            std::lock_guard<std::mutex> guard(lock_);
            messages_.push_back(entry);
        }
        // Called after the lock is released, so the callback may itself use the target or the
        // scheduler.
        if (onMessage)
            onMessage();
        return this;
    }
    std::vector<std::string> take()
    {
        // Empties the record, so each expectation sees only the messages since the last take.
        std::lock_guard<std::mutex> guard(lock_);
        return std::exchange(messages_, {});
    }

    std::function<void()> onMessage;

private:
    std::mutex lock_;
    std::vector<std::string> messages_;
};

void schedule(BaseScheduler* scheduler, double dueTime, BaseObject* target, const char* argument)
{
    auto item = adoptRef(new BaseScheduledItem(static_cast<int64_t>(dueTime), target,
                                               BaseString::stringWithCString(argument), nullptr));
    scheduler->addItem(item);
}

using BaseSchedulerTest = EventLoopTest;

TEST_F(BaseSchedulerTest, ItemsFireInDueOrderOnceTheirSecondHasPassed)
{
    BaseAutoreleasePool pool;
    auto scheduler = adoptRef(new BaseScheduler());
    auto target = adoptRef(new Target());
    schedule(scheduler, kNoon + 2, target, "c");
    schedule(scheduler, kNoon, target, "a1");
    schedule(scheduler, kNoon + 1, target, "b");
    schedule(scheduler, kNoon, target, "a2");

    scheduler->fireDueItems();
    EXPECT_TRUE(target->take().empty()) << "an item fires once its second is over";
    // Noon plus 1.5 floors to noon plus 1: both items due at noon are now strictly earlier, while
    // "b", due at exactly noon plus 1, has to wait.
    setWallTime(kNoon + 1.5);
    scheduler->fireDueItems();
    EXPECT_EQ(target->take(), (std::vector<std::string> {"a1/-", "a2/-"}));
    setWallTime(kNoon + 3);
    scheduler->fireDueItems();
    EXPECT_EQ(target->take(), (std::vector<std::string> {"b/-", "c/-"}));
}

TEST_F(BaseSchedulerTest, AnItemMayScheduleAnotherWhileItFires)
{
    BaseAutoreleasePool pool;
    auto scheduler = adoptRef(new BaseScheduler());
    auto target = adoptRef(new Target());
    schedule(scheduler, kNoon, target, "first");
    schedule(scheduler, kNoon + 5, target, "later");
    bool scheduled = false;
    target->onMessage = [&] {
        // Only the first message adds an item. Without this guard each firing would add another
        // item already due, and the pass would not end.
        if (!std::exchange(scheduled, true))
            schedule(scheduler, kNoon - 1, target, "added");
    };
    setWallTime(kNoon + 1);
    // "added" is due before "later", so it goes to the front and fires in this same pass.
    scheduler->fireDueItems();
    EXPECT_EQ(target->take(), (std::vector<std::string> {"first/-", "added/-"}));
}

TEST_F(BaseSchedulerTest, TheEventLoopsTickFiresItsDueItems)
{
    BaseAutoreleasePool pool;
    auto target = adoptRef(new Target());
    schedule(loop, kNoon, target, "ticked");
    loop->runOnce();
    EXPECT_TRUE(target->take().empty());
    setWallTime(kNoon + 1);
    loop->runOnce();
    EXPECT_EQ(target->take(), (std::vector<std::string> {"ticked/-"}));
}

TEST_F(BaseSchedulerTest, AsAThreadOfItsOwnItFiresDueItemsUntilStopped)
{
    BaseAutoreleasePool pool;
    auto scheduler = adoptRef(new BaseScheduler());
    auto target = adoptRef(new Target());
    TestSignal fired;
    target->onMessage = [&] { fired.raise(); };
    // The clock stands still at noon, so the item must be due already when the thread makes its
    // first pass.
    schedule(scheduler, kNoon - 1, target, "due");
    ASSERT_TRUE(scheduler->start());
    // The signal is raised after the message is recorded, so the record is complete once this
    // returns.
    EXPECT_TRUE(fired.wait());
    EXPECT_TRUE(scheduler->stop());
    EXPECT_EQ(target->take(), (std::vector<std::string> {"due/-"}));
}

}  // namespace
