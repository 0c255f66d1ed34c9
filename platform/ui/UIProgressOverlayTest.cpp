#include "platform/ui/UIProgressOverlay.h"

#include <gtest/gtest.h>

#include "platform/testing/NSStringText.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIDriver.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/ViewTestSupport.h"

namespace {

class UIProgressOverlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UIDevice::currentDevice()->setProfile(UIDeviceProfile::phone());
        UIApplication::sharedApplication()->reset();
        window = makeRef<UIWindow>(UIScreen::mainScreen()->bounds());
        window->makeKeyAndVisible();
        screen = makeRef<UIView>(CGRectMake(0, 20, 320, 460));
        screen->setBackgroundColor(UIColor::whiteColor());
        window->addSubview(screen);
    }
    void TearDown() override
    {
        screen.reset();
        window.reset();
        UIApplication::sharedApplication()->reset();
    }

    Ref<UIWindow> window;
    Ref<UIView> screen;
};

}  // namespace

TEST_F(UIProgressOverlayTest, CoversTheViewAndTakesItsTouchesUntilHidden)
{
    auto button = UIButton::buttonWithType(UIButtonTypeRoundedRect);
    button->setFrame(CGRectMake(10, 10, 100, 40));
    int taps = 0;
    button->addTarget(this, [&](UIControl*) { ++taps; }, UIControlEventTouchUpInside);
    screen->addSubview(button);

    EXPECT_EQ(UIProgressOverlay::overlayForView(screen.get()), nullptr);
    Ref<UIProgressOverlay> overlay = UIProgressOverlay::showOverlayAddedTo(screen.get(), true);
    overlay->setLabelText(nsString("Loading weather information"));
    EXPECT_EQ(UIProgressOverlay::overlayForView(screen.get()), overlay.get());
    EXPECT_TRUE(CGRectEqualToRect(overlay->frame(), screen->bounds()));
    EXPECT_EQ(overlay->mode(), UIProgressOverlayModeIndeterminate);
    EXPECT_NE(UIDriver::viewTree(screen.get()).find("UIProgressOverlay (0, 0, 320, 460) \"Loading weather information\""),
              std::string::npos);

    EXPECT_FALSE(UIDriver::tap(button.get()));
    UIDriver::tapAt({60, 50});
    EXPECT_EQ(taps, 0);

    overlay->hide(true);
    EXPECT_EQ(UIProgressOverlay::overlayForView(screen.get()), nullptr);
    EXPECT_EQ(overlay->superview(), nullptr);
    EXPECT_TRUE(UIDriver::tap(button.get()));
    EXPECT_EQ(taps, 1);
}

TEST_F(UIProgressOverlayTest, DrawsADarkPanelInTheMiddleWithItsLabel)
{
    Ref<UIProgressOverlay> overlay = UIProgressOverlay::showOverlayAddedTo(screen.get(), false);
    ViewPixels unlabelled(screen.get());
    overlay->setLabelText(nsString("Loading"));
    ViewPixels labelled(screen.get());

    // Outside the panel the screen shows through; the panel's corner area is dark.
    EXPECT_EQ(labelled.at(5, 5), (Rgba{255, 255, 255, 255}));
    const int left = 160 - 70, top = 230 - 70;
    EXPECT_LT(labelled.at(left + 12, top + 12).r, 100);
    // The label adds white ink below the indicator.
    auto white = [](Rgba p) { return p.r > 200; };
    // (Inside the rounded corners, where the screen shows through.)
    const int x0 = left + 12, x1 = left + 128, y0 = top + 90, y1 = top + 128;
    EXPECT_EQ(unlabelled.pixels().count(x0, y0, x1, y1, white), 0);
    EXPECT_GT(labelled.pixels().count(x0, y0, x1, y1, white), 20);
}

TEST_F(UIProgressOverlayTest, DeterminateModeFillsTheRingToTheProgress)
{
    Ref<UIProgressOverlay> overlay = UIProgressOverlay::showOverlayAddedTo(screen.get(), false);
    overlay->setMode(UIProgressOverlayModeDeterminate);
    overlay->setProgress(1.5f);
    EXPECT_EQ(overlay->progress(), 1.0f);
    overlay->setProgress(0.25f);
    EXPECT_EQ(overlay->describeContents(), "25%");
    ViewPixels quarter(screen.get());
    // Filled clockwise from twelve o'clock: the upper right quarter is white, the lower left is not.
    const int cx = 160, cy = 230;
    EXPECT_GT(quarter.at(cx + 6, cy - 6).r, 200);
    EXPECT_LT(quarter.at(cx - 6, cy + 6).r, 100);
}
