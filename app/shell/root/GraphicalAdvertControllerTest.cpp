/*
 * Presents the shared screen over a new root on a short and a tall phone and works it through its
 * own controls, checking the stored setting, the opened addresses and the container it was given.
 * showOn comes before a presentation: it sets the device whose height decides the container and
 * puts the root into the window. The tests use one process-wide controller, so the harness is left
 * at the end of each.
 */
#include "app/shell/root/GraphicalAdvertController.h"

#include <gtest/gtest.h>

#include "app/shell/root/RootScreensTestSupport.h"
#include "platform/foundation/NSURL.h"
#include "platform/ui/UINavigationController.h"

namespace {

class GraphicalAdvertControllerTest : public RootScreenTest {
protected:
    ~GraphicalAdvertControllerTest() override { harness.leave(); }
    void showOn(const UIDeviceProfile& profile)
    {
        harness.useDevice(profile);
        root = makeRef<UIViewController>();
        harness.show(root);
    }
    ScreenHarness harness {UIDeviceProfile::tablet(), &RootScreensEnvironment::device()};
    GraphicalAdvertController* screen = GraphicalAdvertController::sharedController();
    Ref<UIViewController> root;
};

TEST_F(GraphicalAdvertControllerTest, ShownUntilTheSwitchIsTurnedOffButAlwaysFromTheMenu)
{
    showOn(UIDeviceProfile::phone());
    EXPECT_TRUE(GraphicalAdvertController::isOn()) << "never written";
    screen->presentModalIfEnabled(root.get());
    ASSERT_EQ(root->presentedViewController(), screen);
    EXPECT_TRUE(screen->showAgainSwitch()->isOn());
    // A touch rather than setOn, so that the switch's action runs and the setting is written.
    screen->showAgainSwitch()->touchEnded(CGPointMake(10, 10));
    EXPECT_FALSE(screen->showAgainSwitch()->isOn());
    EXPECT_FALSE(GraphicalAdvertController::isOn());
    // Read with a default of true, so false can come only from a stored value.
    EXPECT_FALSE(BaseUserDefaults::standardUserDefaults(1)->boolForKeyWithDefault(
        BaseString::stringWithCString("showAdvertAgain"), true));
    // The screen has to be gone before the next step, or finding nothing presented would prove
    // nothing about the setting.
    screen->doneButton()->tap();
    EXPECT_EQ(root->presentedViewController(), nullptr);

    screen->presentModalIfEnabled(root.get());
    EXPECT_EQ(root->presentedViewController(), nullptr) << "switched off";
    screen->presentModal(root.get());
    EXPECT_EQ(root->presentedViewController(), screen) << "the menu opens it regardless";
    EXPECT_FALSE(screen->showAgainSwitch()->isOn());
}

TEST_F(GraphicalAdvertControllerTest, EachSegmentShowsItsPictureAndOpensItsPage)
{
    showOn(UIDeviceProfile::phone());
    screen->presentModal(root.get());
    ASSERT_EQ(screen->images().size(), 2u);
    ASSERT_EQ(screen->tabs()->numberOfSegments(), 2);
    EXPECT_NE(screen->images()[0], nullptr);
    EXPECT_NE(screen->images()[1], nullptr);
    EXPECT_NE(screen->images()[0].get(), screen->images()[1].get());
    EXPECT_TRUE(harness.snapshot("shell-other-products-phone.png"));
    // Segment 0 is selected at loading, so going to 1 first makes both turns a real change.
    for (long segment : {1, 0}) {
        screen->tabs()->setSelectedSegmentIndex(segment);
        // Setting the index in code sends no event, so the action is sent by hand.
        screen->tabs()->sendActionsForControlEvents(UIControlEventValueChanged);
        EXPECT_EQ(screen->imageView()->image(), screen->images()[segment].get());
        screen->moreInfoButton()->touchEnded(CGPointMake(5, 5));
        // The list of opened addresses grows, so the latest is at its back.
        const auto& opened = UIApplication::sharedApplication()->openedURLs();
        ASSERT_FALSE(opened.empty());
        EXPECT_EQ(textOf(opened.back()->absoluteString().get()), screen->infoUrls()[segment]);
        EXPECT_EQ(opened.back()->scheme(), "https");
    }
    EXPECT_NE(screen->infoUrls()[0], screen->infoUrls()[1]);
}

TEST_F(GraphicalAdvertControllerTest, AShortPhoneShowsItBareAndATallOneUnderABlackBar)
{
    showOn(UIDeviceProfile::phone());
    screen->presentModal(root.get());
    EXPECT_EQ(root->presentedViewController(), screen);
    EXPECT_TRUE(screen->prefersStatusBarHidden());
    EXPECT_TRUE(UIApplication::sharedApplication()->isStatusBarHidden());
    screen->close();
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_FALSE(UIApplication::sharedApplication()->isStatusBarHidden());
    // Leaves the short phone before the harness is given the tall one.
    harness.leave();

    showOn(UIDeviceProfile::tallPhone());
    screen->presentModal(root.get());
    auto* navigation = dynamic_cast<UINavigationController*>(root->presentedViewController());
    ASSERT_NE(navigation, nullptr);
    EXPECT_EQ(navigation->topViewController(), screen);
    EXPECT_EQ(navigation->navigationBar()->barStyle(), UIBarStyleBlack);
    EXPECT_FALSE(navigation->navigationBar()->isTranslucent());
    EXPECT_FALSE(screen->prefersStatusBarHidden());
    EXPECT_FALSE(screen->toolbar()->isHidden());
    // The bar was placed from the height the view had when it was made; this checks that it still
    // meets the lower edge inside the navigation controller.
    EXPECT_EQ(CGRectGetMaxY(screen->toolbar()->frame()), screen->view()->bounds().size.height);
    EXPECT_TRUE(harness.snapshot("shell-other-products-tall-phone.png"));
    screen->doneButton()->tap();
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

}  // namespace
