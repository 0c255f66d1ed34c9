/*
 * Checks the visibility answer through its three stages (not loaded, loaded without a window, in a
 * window) and a modal dismissal from presentation to removal, with a fixture that drops its window
 * and resets the shared application after each test.
 */
#include "kit/ui/UIViewControllerExtras.h"

#include <gtest/gtest.h>

#include "kit/ui/FormNavigationController.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"

namespace {

class UIViewControllerExtrasTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        window.reset();
        UIApplication::sharedApplication()->reset();
    }
    Ref<UIWindow> window = makeRef<UIWindow>(UIScreen::mainScreen()->bounds());
};

TEST_F(UIViewControllerExtrasTest, VisibleOnlyWhenLoadedAndInAWindow)
{
    auto screen = makeRef<UIViewController>();
    EXPECT_FALSE(UIViewControllerExtras::isVisible(screen.get()));
    EXPECT_FALSE(screen->isViewLoaded());  // asking did not load it
    // Calling view() loads the view, so only the missing window keeps the next answer false.
    screen->view();
    EXPECT_FALSE(UIViewControllerExtras::isVisible(screen.get()));
    window->setRootViewController(screen);
    EXPECT_TRUE(UIViewControllerExtras::isVisible(screen.get()));
}

TEST_F(UIViewControllerExtrasTest, FixedDismissModalDismissesThroughThePresenter)
{
    auto root = makeRef<UIViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto form = makeRef<FormNavigationController>(makeRef<UIViewController>());
    form->setModalPresentationStyle(UIModalPresentationFormSheet);
    root->presentViewController(form, false);
    ASSERT_EQ(root->presentedViewController(), form.get());
    EXPECT_FALSE(form->disablesAutomaticKeyboardDismissal());
    // A plain controller in the same form sheet style answers true, so the false above comes from
    // FormNavigationController.
    auto plainSheet = makeRef<UIViewController>();
    plainSheet->setModalPresentationStyle(UIModalPresentationFormSheet);
    EXPECT_TRUE(plainSheet->disablesAutomaticKeyboardDismissal());

    // The presented form is passed in, yet root is the one that lets go of it; the checks run
    // straight after the call although the dismissal is animated.
    UIViewControllerExtras::fixedDismissModal(form.get());
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_FALSE(UIViewControllerExtras::isVisible(form.get()));
}

}  // namespace
