#include "platform/ui/UIPopupBubble.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/NSStringText.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIDriver.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/ViewTestSupport.h"

namespace {

// Rows named by the test; the bubble's state when a row is chosen.
class Rows : public UITableViewDataSource, public UIPopupBubbleDelegate {
public:
    long tableView_numberOfRowsInSection(UITableView*, long) override { return static_cast<long>(names.size()); }
    Ref<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView*, NSIndexPath* indexPath) override
    {
        auto cell = makeRef<UITableViewCell>(UITableViewCellStyleDefault, "Cell");
        cell->textLabel()->setText(nsString(names[static_cast<std::size_t>(indexPath->row())].c_str()));
        return cell;
    }
    void didSelectRowAtIndex(long row) override
    {
        chosen.push_back(row);
        shownWhenTold = bubble && bubble->isShown();
    }

    std::vector<std::string> names;
    std::vector<long> chosen;
    UIPopupBubble* bubble = nullptr;
    bool shownWhenTold = true;
};

class UIPopupBubbleTest : public ::testing::Test {
protected:
    UIPopupBubbleTest()
    {
        UIDevice::currentDevice()->setProfile(UIDeviceProfile::phone());
        UIApplication::sharedApplication()->reset();
        window = makeRef<UIWindow>(UIScreen::mainScreen()->bounds());
        window->makeKeyAndVisible();
        parent = makeRef<UIView>(CGRectMake(0, 20, 320, 460));
        window->addSubview(parent);
        // A layer of the view's own, drawn over its subviews' unless kept below.
        parent->layer()->addSublayer(CALayer::layer());
    }
    ~UIPopupBubbleTest() override
    {
        parent.reset();
        window.reset();
        UIApplication::sharedApplication()->reset();
    }

    Ref<UIWindow> window;
    Ref<UIView> parent;
};

bool painted(const ViewPixels& pixels, double x, double y) { return pixels.at(int(x), int(y)).a > 128; }

}  // namespace

TEST_F(UIPopupBubbleTest, ListsItsOwnersRowsAndHidesBeforeTellingTheChosenRow)
{
    Rows rows;
    rows.names = {"LFBO", "TOU", "NOTAM"};
    auto bubble = makeRef<UIPopupBubble>(CGRectMake(60, 100, 200, 3 * UIPopupBubble::kRowHeight + 32));
    rows.bubble = bubble.get();
    bubble->list()->setDataSource(&rows);
    bubble->setDelegate(&rows);
    EXPECT_FALSE(bubble->isShown());

    bubble->showInView(parent.get(), true);
    ASSERT_TRUE(bubble->isShown());
    EXPECT_EQ(bubble->superview(), parent.get());
    EXPECT_EQ(parent->subviews().back().get(), bubble.get()) << "on top of the view";
    EXPECT_EQ(parent->layer()->sublayers().back().get(), bubble->layer()) << "over the view's own layers";
    EXPECT_DOUBLE_EQ(bubble->alpha(), 1);
    bubble->layoutIfNeeded();
    EXPECT_TRUE(CGRectEqualToRect(bubble->list()->frame(), CGRectMake(16, 16, 168, 120)));
    ASSERT_EQ(bubble->list()->numberOfRowsInSection(0), 3);
    const std::string tree = UIDriver::viewTree(bubble.get());
    EXPECT_NE(tree.find("\"TOU\""), std::string::npos) << tree;

    UIDriver::selectRow(bubble->list(), 0, 1);
    EXPECT_EQ(rows.chosen, std::vector<long>{1});
    EXPECT_FALSE(rows.shownWhenTold) << "the bubble hides before its delegate hears";
    EXPECT_FALSE(bubble->isShown());
}

TEST_F(UIPopupBubbleTest, HidesAtOnceWhenNotAnimatedAndShowsAgain)
{
    auto bubble = makeRef<UIPopupBubble>(CGRectMake(0, 0, 200, 72));
    bubble->showInView(parent.get(), false);
    bubble->hide(false);
    EXPECT_FALSE(bubble->isShown());
    bubble->showInView(parent.get(), true);
    EXPECT_TRUE(bubble->isShown());
    bubble->hide(true);
    EXPECT_FALSE(bubble->isShown());
    EXPECT_DOUBLE_EQ(bubble->alpha(), 1) << "ready to show again";
}

TEST_F(UIPopupBubbleTest, FillsItsBodyAndAnArrowOnTheSideOfThePlace)
{
    // Each side: a point near the middle of the arrow edge (the arrow's tip)
    // and one at the same depth near that edge's corner (outside the body).
    struct Case {
        int side;
        CGPoint tip, besideTip, farEdge;
    };
    const CGRect frame = CGRectMake(0, 0, 200, 152);
    const Case cases[] = {
        {0, {100, 4}, {30, 4}, {100, 148}},
        {1, {100, 148}, {30, 148}, {100, 4}},
        {2, {4, 76}, {4, 20}, {196, 76}},
        {3, {196, 76}, {196, 20}, {4, 76}},
    };
    for (const Case& c : cases) {
        auto bubble = makeRef<UIPopupBubble>(frame);
        bubble->setFillColor(UIColor::colorWithRed(1, 0, 0, 1));
        bubble->setArrowSide(c.side);
        const ViewPixels pixels(bubble.get());
        EXPECT_TRUE(painted(pixels, c.tip.x, c.tip.y)) << "side " << c.side;
        EXPECT_FALSE(painted(pixels, c.besideTip.x, c.besideTip.y)) << "side " << c.side;
        EXPECT_TRUE(painted(pixels, c.farEdge.x, c.farEdge.y)) << "side " << c.side;
        EXPECT_EQ(pixels.at(100, 76), (Rgba{255, 0, 0, 255})) << "side " << c.side;
    }
}

TEST_F(UIPopupBubbleTest, KeepsItsArrowSideForASideOutsideTheFour)
{
    auto bubble = makeRef<UIPopupBubble>(CGRectMake(0, 0, 200, 72));
    EXPECT_EQ(bubble->arrowSide(), 0);
    bubble->setArrowSide(3);
    bubble->setArrowSide(4);
    bubble->setArrowSide(-1);
    EXPECT_EQ(bubble->arrowSide(), 3);
    EXPECT_EQ(bubble->describeContents(), "arrow side 3");
}
