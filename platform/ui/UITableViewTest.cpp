#include "platform/ui/UITableView.h"

#include <gtest/gtest.h>

#include "platform/testing/NSStringText.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIDriver.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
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

// A section per letter of "letters", three rows each, under an index of
// "titles"; a title that is no section's letter shows the first section.
class LetterSource : public UITableViewDataSource {
public:
    std::string letters = "ABCDEFGHIJ";
    std::vector<std::string> titles;
    long numberOfSectionsInTableView(UITableView*) override { return static_cast<long>(letters.size()); }
    long tableView_numberOfRowsInSection(UITableView*, long) override { return 3; }
    Ref<NSString> tableView_titleForHeaderInSection(UITableView*, long section) override
    {
        return nsString(letters.substr(static_cast<std::size_t>(section), 1));
    }
    std::vector<std::string> sectionIndexTitlesForTableView(UITableView*) override { return titles; }
    long tableView_sectionForSectionIndexTitle(UITableView*, const std::string& title, long) override
    {
        std::size_t at = letters.find(title);
        return at == std::string::npos ? 0 : static_cast<long>(at);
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

TEST(UITableViewTest, AnIndexShowsItsTitlesAtTheSideOverRowsThatMakeRoomForIt)
{
    LetterSource source;
    source.titles = {"*", "A", "E", "J"};
    auto table = makeRef<UITableView>(CGRectMake(0, 0, 320, 300), UITableViewStylePlain);
    table->setDataSource(&source);
    table->reloadData();
    EXPECT_EQ(table->sectionIndexTitles(), source.titles);
    UITableViewIndex* strip = table->sectionIndexView();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(table->subviews().back().get(), strip) << "the strip lies over the cells";
    EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0).get()).size.width,
              320 - UITableViewIndex::stripWidth);
    // Tinted titles in the strip, none in the rows beside it.
    const ViewPixels pixels(table.get());
    auto tinted = [](Rgba p) { return p.b > 150 && p.r < 120; };
    EXPECT_GT(pixels.pixels().count(304, 0, 320, 300, tinted), 20);
    EXPECT_EQ(pixels.pixels().count(0, 0, 300, 300, tinted), 0);
    // Titles fall in order from top to bottom, and a point between them finds each one.
    for (long i = 0; i < 4; ++i) {
        CGRect title = strip->rectForTitleAtIndex(i);
        EXPECT_EQ(strip->indexOfTitleAtPoint({8, CGRectGetMidY(title)}), i);
    }
    EXPECT_EQ(strip->indexOfTitleAtPoint({8, 1}), -1);

    // A reload without titles takes the strip away and gives the rows their width back.
    source.titles.clear();
    table->reloadData();
    EXPECT_EQ(table->sectionIndexView(), nullptr);
    EXPECT_TRUE(table->sectionIndexTitles().empty());
    EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0).get()).size.width, 320);
}

TEST(UITableViewTest, TouchingAnIndexTitleBringsItsSectionToTheTop)
{
    UIDevice::currentDevice()->setProfile(UIDeviceProfile::phone());
    UIApplication::sharedApplication()->reset();
    auto window = makeRef<UIWindow>(UIScreen::mainScreen()->bounds());
    window->makeKeyAndVisible();
    LetterSource source;
    source.titles = {"*", "A", "E", "J"};
    auto table = makeRef<UITableView>(CGRectMake(0, 0, 320, 300), UITableViewStylePlain);
    table->setDataSource(&source);
    window->addSubview(table);
    table->reloadData();
    auto headerTop = [&](long section) {
        return table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(0, section).get()).origin.y - 22;
    };
    const double lowest = table->contentSize().height - 300;
    ASSERT_GT(lowest, headerTop(4));

    struct Case {
        const char* title;
        double offset;
    };
    // "J" is the last section: the table stops at its last row instead.
    for (const Case& c : {Case{"E", headerTop(4)}, Case{"J", lowest}, Case{"*", 0}, Case{"A", 0}}) {
        SCOPED_TRACE(c.title);
        ASSERT_TRUE(UIDriver::touchSectionIndexTitle(table.get(), c.title));
        EXPECT_EQ(table->contentOffset().y, c.offset);
        // The strip follows the visible area.
        EXPECT_EQ(table->sectionIndexView()->frame().origin.y, c.offset);
    }
    EXPECT_FALSE(UIDriver::touchSectionIndexTitle(table.get(), "Q"));

    // A source whose index names a section past the last one shows the last one.
    source.letters = "AB";
    source.titles = {"Z"};
    table->reloadData();
    EXPECT_TRUE(UIDriver::touchSectionIndexTitle(table.get(), "Z"));
    EXPECT_EQ(table->contentOffset().y, 0) << "two short sections fit: nothing to scroll";
    table->removeFromSuperview();
    window.reset();
    UIApplication::sharedApplication()->reset();
}
