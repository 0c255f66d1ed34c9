#include "platform/ui/UIPopoverController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/UIApplication.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIDriver.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"

namespace {

class Menu : public UIViewController {
public:
    explicit Menu(std::vector<std::string>* log) : log_(log) { setContentSizeForViewInPopover({320, 356}); }
    void viewWillAppear(bool) override { log_->push_back("appear"); }
    void viewDidDisappear(bool) override { log_->push_back("disappear"); }

private:
    std::vector<std::string>* log_;
};

class Keeper : public UIPopoverControllerDelegate {
public:
    bool popoverControllerShouldDismissPopover(UIPopoverController*) override { return allow; }
    void popoverControllerDidDismissPopover(UIPopoverController*) override { ++dismissed; }
    bool allow = false;
    int dismissed = 0;
};

class UIPopoverControllerTest : public ::testing::Test {
protected:
    UIPopoverControllerTest()
    {
        UIDevice::currentDevice()->setProfile(UIDeviceProfile::tablet());
        window = makeRef<UIWindow>(UIScreen::mainScreen()->bounds());
        window->makeKeyAndVisible();
        toolbar = makeRef<UIToolbar>(CGRectMake(0, 980, 768, 44));
        tools = UIBarButtonItem::itemWithTitle(NSString::stringWithUTF8String("Tools"), UIBarButtonItemStylePlain, {});
        toolbar->setItems({UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItemFlexibleSpace, {}), tools});
        window->addSubview(toolbar);
        popover = makeRef<UIPopoverController>(makeRef<Menu>(&log));
    }
    ~UIPopoverControllerTest() override
    {
        popover->dismissPopoverAnimated(false);
        window.reset();
        UIApplication::sharedApplication()->reset();
        UIDevice::currentDevice()->setProfile(UIDeviceProfile::phone());
    }

    std::vector<std::string> log;
    Ref<UIWindow> window;
    Ref<UIToolbar> toolbar;
    Ref<UIBarButtonItem> tools;
    Ref<UIPopoverController> popover;
};

TEST_F(UIPopoverControllerTest, OpensAboveABottomToolbarButtonInItsContentSize)
{
    popover->presentPopoverFromBarButtonItem(tools.get(), UIPopoverArrowDirectionAny, true);
    ASSERT_TRUE(popover->isPopoverVisible());
    EXPECT_EQ(UIPopoverController::visiblePopovers(), std::vector<UIPopoverController*>{popover.get()});
    EXPECT_EQ(log, std::vector<std::string>{"appear"});
    const CGRect button = toolbar->convertRectToView(toolbar->itemFrames()[1], window.get());
    const CGRect frame = popover->popoverFrame();
    EXPECT_EQ(frame.size, (CGSize{320, 356}));
    EXPECT_EQ(popover->popoverArrowDirection(), UIPopoverArrowDirectionDown);
    EXPECT_LE(CGRectGetMaxY(frame), CGRectGetMinY(button));
    EXPECT_LE(CGRectGetMaxX(frame), 768 - 10);
    EXPECT_EQ(popover->contentViewController()->view()->window(), window.get());
    EXPECT_EQ(window->subviews().back()->frame(), frame);  // on top

    popover->setPopoverContentSize({300, 2000}, false);
    EXPECT_EQ(popover->popoverFrame().size, (CGSize{300, 1024 - 20}));  // cut to the window
}

TEST_F(UIPopoverControllerTest, TapOutsideAsksTheDelegateAndPassthroughViewsTakeTheirTaps)
{
    Keeper keeper;
    popover->setDelegate(&keeper);
    Ref<UIButton> map = UIButton::buttonWithType(UIButtonTypeRoundedRect);
    map->setFrame(CGRectMake(20, 20, 100, 44));
    int mapTaps = 0;
    map->addTarget(this, [&](UIControl*) { ++mapTaps; }, UIControlEventTouchUpInside);
    window->insertSubview(map, 0);
    popover->setPassthroughViews({map.get()});
    popover->presentPopoverFromRect(CGRectMake(400, 100, 10, 10), window.get(), UIPopoverArrowDirectionUp, true);
    EXPECT_EQ(popover->popoverArrowDirection(), UIPopoverArrowDirectionUp);
    EXPECT_GE(popover->popoverFrame().origin.y, 110);

    EXPECT_TRUE(UIDriver::tap(map.get()));
    EXPECT_EQ(mapTaps, 1);
    UIDriver::tapAt({700, 700});
    EXPECT_TRUE(popover->isPopoverVisible());  // the delegate kept it open
    keeper.allow = true;
    UIDriver::tapAt({700, 700});
    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_EQ(keeper.dismissed, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"appear", "disappear"}));
    EXPECT_TRUE(UIPopoverController::visiblePopovers().empty());
    EXPECT_EQ(window->subviews().back().get(), toolbar.get());
}

TEST_F(UIPopoverControllerTest, DismissalByTheProgramDoesNotTellTheDelegate)
{
    Keeper keeper;
    popover->setDelegate(&keeper);
    popover->presentPopoverFromBarButtonItem(tools.get(), UIPopoverArrowDirectionAny, false);
    popover->dismissPopoverAnimated(true);
    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_EQ(keeper.dismissed, 0);
    EXPECT_EQ(popover->popoverFrame(), CGRectZero);
}

}  // namespace
