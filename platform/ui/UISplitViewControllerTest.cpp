#include "platform/ui/UISplitViewController.h"

#include <gtest/gtest.h>

#include "platform/ui/UIApplication.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"

namespace {

class RecordingDelegate : public UISplitViewControllerDelegate {
public:
    void splitViewController_willHideViewController(UISplitViewController*, UIViewController*, UIBarButtonItem* item,
                                                    UIPopoverController* popover) override
    {
        hidden.push_back(item);
        popovers.push_back(popover);
    }
    void splitViewController_willShowViewController(UISplitViewController*, UIViewController*,
                                                    UIBarButtonItem* item) override
    {
        shown.push_back(item);
    }
    std::vector<UIBarButtonItem*> hidden, shown;
    std::vector<UIPopoverController*> popovers;
};

class UISplitViewControllerTest : public ::testing::Test {
protected:
    UISplitViewControllerTest() { UIDevice::currentDevice()->setProfile(UIDeviceProfile::tablet()); }
    ~UISplitViewControllerTest() override
    {
        UIApplication::sharedApplication()->reset();
        UIDevice::currentDevice()->setProfile(UIDeviceProfile::phone());
    }
};

TEST_F(UISplitViewControllerTest, MasterBesideTheDetailInLandscapeAndBehindAButtonInPortrait)
{
    RecordingDelegate delegate;
    auto split = makeRef<UISplitViewController>();
    auto master = makeRef<UIViewController>();
    auto detail = makeRef<UIViewController>();
    split->setDelegate(&delegate);
    split->setViewControllers({master, detail});
    EXPECT_EQ(master->parentViewController(), split.get());

    // A portrait view hides the master from the start.
    EXPECT_TRUE(split->view()->bounds().size.width < split->view()->bounds().size.height);
    EXPECT_TRUE(split->isMasterHidden());
    ASSERT_EQ(delegate.hidden.size(), 1u);

    split->view()->setFrame(CGRectMake(0, 0, 1024, 748));
    split->viewWillAppear(false);
    EXPECT_FALSE(split->isMasterHidden());
    EXPECT_EQ(master->view()->superview(), split->view());
    EXPECT_EQ(detail->view()->frame().origin.x, UISplitViewController::kMasterWidth);
    ASSERT_EQ(delegate.shown.size(), 1u);
    EXPECT_EQ(delegate.shown[0], delegate.hidden[0]);
    EXPECT_EQ(split->masterButton(), nullptr);

    split->view()->setFrame(CGRectMake(0, 0, 768, 1004));
    split->didRotateFromInterfaceOrientation(UIInterfaceOrientationLandscapeLeft);
    EXPECT_TRUE(split->isMasterHidden());
    EXPECT_EQ(master->view()->superview(), nullptr);
    EXPECT_EQ(detail->view()->frame().size.width, 768);
    ASSERT_EQ(delegate.hidden.size(), 2u);
    EXPECT_EQ(delegate.hidden[1], split->masterButton());
    ASSERT_NE(split->masterPopover(), nullptr);
    EXPECT_EQ(split->masterPopover()->contentViewController(), master.get());
}

} // namespace
