#include "platform/ui/UITableView.h"

#include <gtest/gtest.h>

#include "platform/testing/NSStringText.h"
#include "platform/ui/ViewTestSupport.h"

namespace {

// Two sections of two rows; only the first has a header title, and a footer when given one.
class TitledSource : public UITableViewDataSource {
public:
    Ref<NSString> footer;
    long numberOfSectionsInTableView(UITableView*) override { return 2; }
    long tableView_numberOfRowsInSection(UITableView*, long) override { return 2; }
    Ref<NSString> tableView_titleForHeaderInSection(UITableView*, long section) override
    {
        return section == 0 ? nsString("Favourites") : nullptr;
    }
    Ref<NSString> tableView_titleForFooterInSection(UITableView*, long section) override
    {
        return section == 0 ? footer : nullptr;
    }
    Ref<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* table, NSIndexPath*) override
    {
        Ref<UITableViewCell> cell = table->dequeueReusableCellWithIdentifier("row");
        return cell ? cell : makeRef<UITableViewCell>(UITableViewCellStyleDefault, "row");
    }
};

}  // namespace

TEST(UITableViewTest, SectionHeadersShowTheirTitlesAboveTheirRows)
{
    for (const UITableViewStyle style : {UITableViewStylePlain, UITableViewStyleGrouped}) {
        SCOPED_TRACE(style == UITableViewStylePlain ? "plain" : "grouped");
        TitledSource source;
        auto table = makeRef<UITableView>(CGRectMake(0, 0, 320, 300), style);
        table->setDataSource(&source);
        table->reloadData();
        const CGRect firstRow = table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0).get());
        const CGRect secondSection = table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 1).get());
        ASSERT_GT(firstRow.origin.y, 0);
        const ViewPixels pixels(table.get());
        auto ink = [](Rgba p) { return p.r < 170 && p.g < 170 && p.b < 170; };
        // The title's ink lies in the header, left of the middle.
        EXPECT_GT(pixels.pixels().count(0, 0, 160, static_cast<int>(firstRow.origin.y), ink), 30);
        EXPECT_EQ(pixels.pixels().count(160, 0, 320, static_cast<int>(firstRow.origin.y), ink), 0);
        // The untitled section has no header in the plain style, a bare gap in the grouped one.
        const int previousEnd = static_cast<int>(CGRectGetMaxY(firstRow) + firstRow.size.height);
        EXPECT_EQ(pixels.pixels().count(0, previousEnd + 1, 320, static_cast<int>(secondSection.origin.y), ink), 0);
    }
}

TEST(UITableViewTest, SectionFootersShowUnderTheirRowsAndPushTheNextSectionDown)
{
    TitledSource source;
    auto table = makeRef<UITableView>(CGRectMake(0, 0, 320, 300), UITableViewStyleGrouped);
    table->setDataSource(&source);
    table->reloadData();
    const Ref<NSIndexPath> nextSection = NSIndexPath::indexPathForRow(0, 1);
    const double bare = table->rectForRowAtIndexPath(nextSection.get()).origin.y;
    const double bareHeight = table->contentSize().height;

    source.footer = nsString("May 4, 2013");
    table->reloadData();
    EXPECT_EQ(table->footerTitleForSection(0), "May 4, 2013");
    EXPECT_EQ(table->footerTitleForSection(1), "");
    const double footed = table->rectForRowAtIndexPath(nextSection.get()).origin.y;
    EXPECT_GT(footed, bare);
    EXPECT_EQ(table->contentSize().height - bareHeight, footed - bare);
    // The footer's ink lies between the rows, centred.
    const CGRect lastRow = table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0).get());
    const ViewPixels pixels(table.get());
    auto ink = [](Rgba p) { return p.r < 170 && p.g < 170 && p.b < 170; };
    const int top = static_cast<int>(CGRectGetMaxY(lastRow)) + 1, bottom = static_cast<int>(footed) - 1;
    EXPECT_GT(pixels.pixels().count(100, top, 220, bottom, ink), 30);
    EXPECT_EQ(pixels.pixels().count(0, top, 60, bottom, ink), 0);
}
