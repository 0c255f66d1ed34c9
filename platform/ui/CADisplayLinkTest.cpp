#include "platform/ui/CADisplayLink.h"

#include <gtest/gtest.h>

#include "platform/foundation/ManualClock.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/ui/CATransaction.h"

namespace {

class CADisplayLinkTest : public ::testing::Test {
protected:
    CADisplayLinkTest() { PlatformClock::setCurrent(&clock); }
    ~CADisplayLinkTest() override { PlatformClock::setCurrent(nullptr); }

    // Moves the clock by whole frames, one pass of the loop per frame. The
    // clock stays half a frame off the frame times, so rounding in sums of
    // 1/60 never decides whether a frame is due.
    void frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            clock.advance(CADisplayLink::frameDuration);
            NSRunLoop::mainRunLoop()->runOnce();
        }
    }

    ManualClock clock;
};

TEST_F(CADisplayLinkTest, FiresEveryFrameIntervalFramesWhileRunningAndNotPaused)
{
    int calls = 0;
    double stamp = 0;
    Ref<CADisplayLink> link = CADisplayLink::displayLinkWithTarget([&](CADisplayLink* l) {
        ++calls;
        stamp = l->timestamp();
    });
    link->setFrameInterval(4);  // 15 per second at 60 Hz
    link->setFrameInterval(0);  // ignored
    link->addToRunLoop(NSRunLoop::mainRunLoop());
    clock.advance(CADisplayLink::frameDuration / 2);
    frames(3);
    EXPECT_EQ(calls, 0);
    frames(1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(stamp, PlatformClock::current().monotonicSeconds());
    frames(8);
    EXPECT_EQ(calls, 3);

    link->setPaused(true);
    frames(8);
    EXPECT_EQ(calls, 3);
    link->setPaused(false);
    link->setFrameInterval(1);  // counted from now, half a frame into the current one
    frames(2);
    EXPECT_EQ(calls, 5);

    link->invalidate();
    frames(8);
    EXPECT_EQ(calls, 5);
}

TEST(CATransactionTest, NestedTransactionsInheritAndCompleteAsTheyCommit)
{
    std::vector<std::string> order;
    EXPECT_FALSE(CATransaction::disableActions());
    CATransaction::begin();
    CATransaction::setDisableActions(true);
    CATransaction::setCompletionBlock([&] { order.push_back("outer"); });
    CATransaction::begin();
    EXPECT_TRUE(CATransaction::disableActions());
    CATransaction::setDisableActions(false);
    CATransaction::setCompletionBlock([&] { order.push_back("inner"); });
    CATransaction::commit();
    EXPECT_TRUE(CATransaction::disableActions());
    CATransaction::commit();
    CATransaction::commit();  // none open: nothing
    EXPECT_EQ(order, (std::vector<std::string>{"inner", "outer"}));
    EXPECT_FALSE(CATransaction::disableActions());
}

}  // namespace
