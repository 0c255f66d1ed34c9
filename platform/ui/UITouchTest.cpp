#include "platform/ui/UITouch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/ManualClock.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIDriver.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"

namespace {

// Writes down every raw touch event it gets: phase, finger count, tap count
// and each finger's place in this view.
class TouchLog : public UIView {
public:
    using UIView::UIView;
    struct Event {
        std::string what;
        std::vector<CGPoint> at;
        long taps;
    };

    void touchesBegan(const UITouchSet& t) override { record("began", t, UITouchPhaseBegan); }
    void touchesMoved(const UITouchSet& t) override { record("moved", t, UITouchPhaseMoved); }
    void touchesEnded(const UITouchSet& t) override { record("ended", t, UITouchPhaseEnded); }
    void touchesCancelled(const UITouchSet& t) override { record("cancelled", t, UITouchPhaseCancelled); }
    void touchEnded(CGPoint point) override { events.push_back({"tap", {point}, 0}); }

    std::vector<Event> events;
    std::vector<CGPoint> previous;

private:
    void record(const char* what, const UITouchSet& touches, UITouchPhase phase)
    {
        Event e{what, {}, touches.empty() ? 0 : touches[0]->tapCount()};
        for (const auto& touch : touches) {
            EXPECT_EQ(touch->phase(), phase);
            EXPECT_EQ(touch->view(), this);
            e.at.push_back(touch->locationInView(this));
            previous.push_back(touch->previousLocationInView(this));
        }
        events.push_back(e);
    }
};

class UITouchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlatformClock::setCurrent(&clock);
        UIDevice::currentDevice()->setProfile(UIDeviceProfile::phone());
        UIApplication::sharedApplication()->reset();
        window = makeRef<UIWindow>(UIScreen::mainScreen()->bounds());
        window->makeKeyAndVisible();
        host = makeRef<UIView>(CGRectMake(0, 100, 320, 300));
        window->addSubview(host);
        target = makeRef<TouchLog>(CGRectMake(20, 50, 200, 200));  // (20, 150) on screen
        host->addSubview(target);
    }
    void TearDown() override
    {
        window.reset();
        UIApplication::sharedApplication()->reset();
        PlatformClock::setCurrent(nullptr);
    }

    ManualClock clock;
    Ref<UIWindow> window;
    Ref<UIView> host;
    Ref<TouchLog> target;
};

TEST_F(UITouchTest, ADragReachesTheDeepestViewWithEachPlaceInItsCoordinates)
{
    // Given in the host's coordinates; the target lies 20, 50 inside it.
    ASSERT_TRUE(UIDriver::drag(host.get(), {120, 150}, {120, 110}, 2));

    ASSERT_EQ(target->events.size(), 4u);
    const char* phases[] = {"began", "moved", "moved", "ended"};
    const double ys[] = {100, 80, 60, 60};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(target->events[i].what, phases[i]);
        ASSERT_EQ(target->events[i].at.size(), 1u);
        EXPECT_DOUBLE_EQ(target->events[i].at[0].x, 100);
        EXPECT_DOUBLE_EQ(target->events[i].at[0].y, ys[i]);
    }
    EXPECT_DOUBLE_EQ(target->previous[2].y, 80);  // the second move came from the first
}

TEST_F(UITouchTest, SeveralFingersArriveTogetherWithTheirTapCount)
{
    UITouchSet touches = UIDriver::touchDown(target.get(), {{10, 10}, {150, 40}}, 2);
    ASSERT_EQ(touches.size(), 2u);
    UIDriver::touchMove(touches, target.get(), {{12, 10}, {140, 60}});
    UIDriver::touchCancel(touches);

    ASSERT_EQ(target->events.size(), 3u);
    EXPECT_EQ(target->events[0].taps, 2);
    EXPECT_EQ(target->events[1].at.size(), 2u);
    EXPECT_DOUBLE_EQ(target->events[1].at[1].y, 60);
    EXPECT_EQ(target->events[2].what, "cancelled");
}

TEST_F(UITouchTest, ATapDeliversRawTouchesBeforeTheTapAndACoveredViewGetsNothing)
{
    ASSERT_TRUE(UIDriver::tap(target.get()));
    ASSERT_EQ(target->events.size(), 3u);
    EXPECT_EQ(target->events[0].what, "began");
    EXPECT_EQ(target->events[1].what, "ended");
    EXPECT_EQ(target->events[2].what, "tap");
    EXPECT_DOUBLE_EQ(target->events[2].at[0].x, 100);

    target->events.clear();
    auto cover = makeRef<UIView>(CGRectMake(0, 0, 320, 300));
    host->addSubview(cover);
    EXPECT_FALSE(UIDriver::drag(target.get(), {10, 10}, {10, 50}));
    EXPECT_TRUE(UIDriver::touchDown(target.get(), {{10, 10}}).empty());
    EXPECT_TRUE(target->events.empty());
}

TEST_F(UITouchTest, ALongTouchLetsTheRunLoopsTimersFireWhileTheFingerIsDown)
{
    std::vector<std::string> order;
    NSRunLoop::mainRunLoop()->performAfterDelay(
        [&] { order.push_back("timer with " + std::to_string(target->events.size()) + " events"); }, 0.5);
    double start = UITouch(target.get(), {}, 1, PlatformClock::current().monotonicSeconds()).timestamp();

    ASSERT_TRUE(UIDriver::longTouch(target.get(), {30, 30}, 1.0));

    EXPECT_EQ(order, std::vector<std::string>{"timer with 1 events"});  // after began, before ended
    ASSERT_EQ(target->events.size(), 2u);
    EXPECT_EQ(target->events[1].what, "ended");
    EXPECT_GE(PlatformClock::current().monotonicSeconds() - start, 1.0);
}

}  // namespace
