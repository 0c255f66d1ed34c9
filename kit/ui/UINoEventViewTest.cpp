#include "kit/ui/UINoEventView.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIDriver.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIWindow.h"

namespace {

class UINoEventViewTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (UIResponder* responder = UIResponder::currentFirstResponder())
            responder->resignFirstResponder();
        setControl(false);
        UINoEventView::sharedView()->setBrightness(1);  // off every window again
        window.reset();
        UIApplication::sharedApplication()->reset();
        UIScreen::mainScreen()->reset();
        UIDevice::currentDevice()->setProfile(UIDeviceProfile::phone());
    }

    void setControl(bool control)
    {
        UIDeviceProfile profile = UIDeviceProfile::tablet();
        profile.brightnessControl = control;
        UIDevice::currentDevice()->setProfile(profile);
    }
    void store(double brightness)
    {
        NSUserDefaults::standardUserDefaults()->setObject(NSNumber::numberWithDouble(brightness),
                                                          NSString::stringWithUTF8String("brightness"));
    }
    void showWindow()
    {
        window = makeRef<UIWindow>(UIScreen::mainScreen()->bounds());
        window->makeKeyAndVisible();
    }

    TemporaryDevice device;
    Ref<UIWindow> window;
};

TEST_F(UINoEventViewTest, WithControlTheScreenItselfIsDimmed)
{
    setControl(true);
    UIScreen::mainScreen()->setBrightness(0.6f);
    UINoEventView::applyBrightness();
    EXPECT_FLOAT_EQ(UIScreen::mainScreen()->brightness(), 0.6f);  // nothing stored: kept
    EXPECT_TRUE(UIScreen::mainScreen()->wantsSoftwareDimming());

    store(0.3);
    showWindow();
    UINoEventView::applyBrightness();
    EXPECT_FLOAT_EQ(UIScreen::mainScreen()->brightness(), 0.3f);
    EXPECT_FLOAT_EQ(UINoEventView::sharedView()->fadeValue(), 0.3f);
    EXPECT_EQ(UINoEventView::sharedView()->superview(), nullptr);
}

TEST_F(UINoEventViewTest, WithoutControlAndNothingStoredTheOverlayGoes)
{
    setControl(false);
    showWindow();
    UINoEventView::sharedView()->setBrightness(0.5f);
    ASSERT_EQ(UINoEventView::sharedView()->superview(), window.get());
    UINoEventView::applyBrightness();
    EXPECT_FLOAT_EQ(UINoEventView::sharedView()->fadeValue(), 1.0f);
    EXPECT_EQ(UINoEventView::sharedView()->superview(), nullptr);
}

TEST_F(UINoEventViewTest, WithoutControlABlackOverlayCoversTheTopWindowAndLetsTouchesThrough)
{
    setControl(false);
    showWindow();
    auto behind = makeRef<UIWindow>(UIScreen::mainScreen()->bounds());  // hidden: passed over
    int taps = 0;
    Ref<UIButton> button = UIButton::buttonWithType(UIButtonTypeRoundedRect);
    button->setFrame(CGRectMake(100, 100, 100, 44));
    button->addTarget(this, [&](UIControl*) { ++taps; }, UIControlEventTouchUpInside);
    window->addSubview(button);
    store(0.1);
    UINoEventView::sharedView()->removeFromSuperview();  // wherever its first use put it
    UINoEventView::applyBrightness();

    UINoEventView* overlay = UINoEventView::sharedView();
    ASSERT_EQ(overlay->superview(), window.get());
    EXPECT_EQ(window->subviews().back().get(), overlay);
    EXPECT_EQ(overlay->frame(), CGRectMake(0, 0, 1024, 1024));
    EXPECT_NEAR(overlay->backgroundColor()->alpha(), 0.9, 1e-6);
    EXPECT_EQ(overlay->backgroundColor()->red(), 0);
    EXPECT_TRUE(UIDriver::tap(button.get()));
    EXPECT_EQ(taps, 1);

    window->addSubview(makeRef<UIView>(CGRectMake(0, 0, 10, 10)));
    UIDriver::rotate(UIInterfaceOrientationLandscapeLeft);  // the orientation change puts it back on top
    EXPECT_EQ(window->subviews().back().get(), overlay);
    EXPECT_EQ(overlay->frame(), CGRectMake(0, 0, 1024, 1024));
}

TEST_F(UINoEventViewTest, OverlayRisesAboveTheKeyboard)
{
    setControl(false);
    showWindow();
    auto field = makeRef<UITextField>(CGRectMake(10, 100, 200, 30));
    window->addSubview(field);
    UINoEventView::sharedView()->setBrightness(0.4f);
    ASSERT_EQ(UINoEventView::sharedView()->superview(), window.get());
    ASSERT_TRUE(UIDriver::tap(field.get()));
    UIWindow* keyboard = UIApplication::sharedApplication()->keyboardWindow();
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(UINoEventView::sharedView()->superview(), keyboard);
}

TEST_F(UINoEventViewTest, TheOverlayIsFirstPutOnTheFrontWindowShown)
{
    // The overlay is made once per process, so the check runs in a fresh run
    // of the executable, where the keyboard has been shown and hidden before:
    // its window is the last one, hidden.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setControl(false);
            showWindow();
            auto field = makeRef<UITextField>(CGRectMake(10, 100, 200, 30));
            window->addSubview(field);
            bool keyboardShown = UIDriver::tap(field.get()) && UIApplication::sharedApplication()->keyboardWindow();
            field->resignFirstResponder();
            UIWindow* keyboard = UIApplication::sharedApplication()->keyboardWindow();
            bool kept = keyboardShown && keyboard->isHidden() &&
                        UIApplication::sharedApplication()->windows().back() == keyboard &&
                        UINoEventView::sharedView()->superview() == window.get();
            std::exit(kept ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace
