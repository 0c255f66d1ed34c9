/*
 * Walks the start-up form, the step that follows it and the menu's copy of the screen through a
 * test window, judging them by what ends up presented over a root controller. The fixture puts a
 * manual clock and a recording exit handler in place of the real ones, so time passes through wait
 * and a refusal leaves the test process running. The start-up tests choose the device profile
 * first, then install a root, then run the start-up step: install reads the profile the device has
 * at that moment, and the form needs a root already in the window.
 */
#include "app/shell/root/DisclaimerView.h"

#include <gtest/gtest.h>

#include "app/shell/root/GraphicalAdvertController.h"
#include "app/shell/root/MainViewController.h"
#include "app/shell/root/RootScreensTestSupport.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/ui/UINavigationController.h"

namespace {

class DisclaimerViewTest : public RootScreenTest {
protected:
    DisclaimerViewTest()
    {
        PlatformClock::setCurrent(&clock);
        DisclaimerView::setExitHandler([this](int status) { exits.push_back(status); });
    }
    // The exit handler captures this fixture, so it is taken out before the members go. The clock
    // is put back last, so that leaving the harness and closing the popovers still run on manual
    // time.
    ~DisclaimerViewTest() override
    {
        DisclaimerView::setExitHandler(nullptr);
        harness.leave();
        MainViewController::sharedMainViewController()->dismissAllPopovers();
        PlatformClock::setCurrent(nullptr);
    }
    // The screen in a fresh window on the device as it is.
    void install(Ref<UIViewController> root)
    {
        harness.useDevice(UIDevice::currentDevice()->profile());
        harness.show(std::move(root));
    }
    // Lets the run loop's delayed steps come due.
    void wait(double seconds)
    {
        // The clock moves before the loop turns, so steps that fall due within the interval are
        // ripe. Turning until runOnce returns false also runs due steps that were queued by
        // earlier ones.
        clock.advance(seconds);
        while (NSRunLoop::mainRunLoop()->runOnce()) {
        }
    }

    // Held by reference, so the end of a test does not destroy a clock that the sensor hub's
    // thread may still use.
    ManualClock& clock = lastingManualClock();
    std::vector<int> exits;
    ScreenHarness harness {UIDeviceProfile::tablet(), &RootScreensEnvironment::device()};
};

TEST_F(DisclaimerViewTest, StartUpShowsTheFormUnlessSwitchedOffThenTheOtherProducts)
{
    struct Case {
        const char* what;
        Ref<NSObject> disableDisclaimer;  // nil: never set
        bool tablet;
    };
    // Never set and set to NO are separate rows because a missing value and a stored false must
    // both bring up the form.
    const Case cases[] = {
        {"a phone, never set", nullptr, false},
        {"a phone, switched off", NSNumber::numberWithBool(true), false},
        {"a phone, set to NO", NSNumber::numberWithBool(false), false},
        {"a tablet, never set", nullptr, true},
        {"a tablet, switched off", NSNumber::numberWithBool(true), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Accepting the form writes the setting, so without this the fourth row, "never set",
        // would find the true left by the third.
        clearSettings();
        UIDevice::currentDevice()->setProfile(c.tablet ? UIDeviceProfile::tablet() : UIDeviceProfile::phone());
        if (c.disableDisclaimer)
            NSUserDefaults::standardUserDefaults()->setObject(c.disableDisclaimer, nsString("disableDisclaimer"));
        // No value gives true, a stored YES gives false and a stored NO gives true.
        const bool shown = !c.disableDisclaimer || !static_cast<NSNumber*>(c.disableDisclaimer.get())->boolValue();
        Ref<UIViewController> root = c.tablet ? Ref<UIViewController>(MainViewController::sharedMainViewController())
                                              : makeRef<UIViewController>();
        install(root);
        DisclaimerView::displayWhatIsNeededForController(root.get());
        // Held: accepting dismisses the form, which lets go of it.
        Ref<DisclaimerView> form(dynamic_cast<DisclaimerView*>(root->presentedViewController()));
        EXPECT_EQ(form != nullptr, shown);
        if (form) {
            EXPECT_NE(form, DisclaimerView::sharedController());
            EXPECT_FALSE(form->hideTitles());
            EXPECT_EQ(form->titleBar()->superview(), form->view());
            EXPECT_TRUE(UIApplication::sharedApplication()->isStatusBarHidden());
            // Five seconds is well past the 2-second delay, so a follow-up step started too early
            // would show itself here.
            wait(5);
            EXPECT_EQ(root->presentedViewController(), form) << "nothing else until it is accepted";
            form->agree();
            EXPECT_EQ(root->presentedViewController(), nullptr);
            EXPECT_TRUE(form->hideTitles());
            EXPECT_TRUE(NSUserDefaults::standardUserDefaults()->boolForKey("disableDisclaimer"))
                << "accepted once, not asked at the next start";
        }
        // Only the order is checked, not the 2 s: once the main screen has
        // brought the sensor hub up, its thread's timed waits move the shared
        // test clock on as well.
        wait(2.1);
        if (c.tablet) {
            // The main screen's own advert action: a popover, nothing modal.
            EXPECT_EQ(root->presentedViewController(), nullptr);
            // An assertion that stops the test, because the next line reads through the pointer.
            ASSERT_NE(MainViewController::sharedMainViewController()->advertPopOver(), nullptr);
            EXPECT_TRUE(MainViewController::sharedMainViewController()->advertPopOver()->isPopoverVisible());
            MainViewController::sharedMainViewController()->dismissAllPopovers();
        } else {
            UIViewController* presented = root->presentedViewController();
            EXPECT_EQ(presented, GraphicalAdvertController::sharedController());
            if (presented)
                root->dismissViewControllerAnimated(false);
        }
        // The next row installs its root afresh, perhaps on another kind of device.
        harness.leave();
    }
    EXPECT_TRUE(exits.empty());
}

TEST_F(DisclaimerViewTest, RefusingEndsTheProcessWithStatusZero)
{
    UIDevice::currentDevice()->setProfile(UIDeviceProfile::phone());
    auto root = makeRef<UIViewController>();
    install(root);
    DisclaimerView::displayWhatIsNeededForController(root.get());
    // A plain pointer is enough here: the form is still presented when its button is tapped and is
    // not used afterwards.
    auto* form = dynamic_cast<DisclaimerView*>(root->presentedViewController());
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(harness.snapshot("shell-disclaimer-startup-phone.png"));
    // The first item of the bottom bar refuses. The recorder returns where std::exit would not, so
    // the list can be checked for exactly one call, with status 0.
    form->bottomBar()->items().front()->tap();
    EXPECT_EQ(exits, std::vector<int>{0});
}

TEST_F(DisclaimerViewTest, TheMenuInstanceShowsTheWholeTextInTheRoomOfTheBars)
{
    for (const UIDeviceProfile& profile : {UIDeviceProfile::phone(), UIDeviceProfile::tablet()}) {
        UIDevice::currentDevice()->setProfile(profile);
        // A new instance for each profile, since a controller builds its view once and would keep
        // the first device's layout.
        Ref<DisclaimerView> menu = makeRef<DisclaimerView>();
        menu->setHideTitles(true);
        UIView* view = menu->view();
        EXPECT_EQ(menu->titleBar()->superview(), nullptr);
        EXPECT_EQ(menu->bottomBar()->superview(), nullptr);
        EXPECT_EQ(menu->disclaimerView()->frame(), view->bounds());
        // The 22 characters compared include the space after "to".
        EXPECT_EQ(textOf(menu->disclaimerView()->text()).substr(0, 22), "Pelindor is an aid to ");
        EXPECT_FALSE(menu->textViewShouldBeginEditing(menu->disclaimerView()));
        if (profile.idiom == UIUserInterfaceIdiomPad) {
            EXPECT_EQ(menu->contentSizeForViewInPopover(), CGSizeMake(320, 352));
        }
    }
    DisclaimerView* shared = DisclaimerView::sharedController();
    EXPECT_TRUE(shared->hideTitles());
    EXPECT_EQ(textOf(shared->title()), "Disclaimer");
    EXPECT_NE(shared->tabBarItem()->image(), nullptr);
    UIDevice::currentDevice()->setProfile(UIDeviceProfile::phone());
    // The picture is taken of a new instance, so it does not depend on a view the shared one may
    // have loaded for another device.
    auto shown = makeRef<DisclaimerView>();
    shown->setHideTitles(true);
    shown->setTitle(nsString("Disclaimer"));
    install(makeRef<UINavigationController>(Ref<UIViewController>(shown)));
    EXPECT_TRUE(harness.snapshot("shell-disclaimer-menu-phone.png"));
}

}  // namespace
