#include "platform/ui/UISearchBar.h"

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

class SearchLog : public UISearchBarDelegate {
public:
    bool searchBarShouldBeginEditing(UISearchBar*) override { return allowEditing; }
    void searchBarTextDidBeginEditing(UISearchBar*) override { events.push_back("begin"); }
    void searchBarTextDidEndEditing(UISearchBar*) override { events.push_back("end"); }
    void searchBar_textDidChange(UISearchBar*, NSString* text) override { events.push_back("change " + text->text()); }
    void searchBarSearchButtonClicked(UISearchBar* bar) override { events.push_back("search " + bar->text()->text()); }
    void searchBarCancelButtonClicked(UISearchBar* bar) override
    {
        events.push_back("cancel");
        bar->resignFirstResponder();
    }

    bool allowEditing = true;
    std::vector<std::string> events;
};

class UISearchBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UIDevice::currentDevice()->setProfile(UIDeviceProfile::phone());
        UIApplication::sharedApplication()->reset();
        window = makeRef<UIWindow>(UIScreen::mainScreen()->bounds());
        window->makeKeyAndVisible();
        bar = makeRef<UISearchBar>(CGRectMake(0, 20, 320, 0));
        bar->setDelegate(&log);
        window->addSubview(bar);
    }
    void TearDown() override
    {
        if (UIResponder* responder = UIResponder::currentFirstResponder())
            responder->resignFirstResponder();
        bar.reset();
        window.reset();
        UIApplication::sharedApplication()->reset();
    }

    SearchLog log;
    Ref<UIWindow> window;
    Ref<UISearchBar> bar;
};

}  // namespace

TEST_F(UISearchBarTest, TypedTextReachesTheDelegateAndReturnSearches)
{
    EXPECT_EQ(bar->frame().size.height, UISearchBar::height);
    EXPECT_TRUE(UIDriver::tap(bar.get()));
    EXPECT_TRUE(bar->isFirstResponder());
    EXPECT_TRUE(UIDriver::type("LS"));
    EXPECT_TRUE(UIDriver::type("GG"));
    EXPECT_TRUE(UIDriver::pressReturn());
    EXPECT_EQ(bar->text()->text(), "LSGG");
    EXPECT_EQ(log.events, (std::vector<std::string>{"begin", "change LS", "change LSGG", "search LSGG"}));
    // Searching leaves the keyboard where it is: the screen decides.
    EXPECT_TRUE(bar->isFirstResponder());
}

TEST_F(UISearchBarTest, CancelButtonTellsTheDelegateAndResigningEndsEditing)
{
    EXPECT_FALSE(bar->showsCancelButton());
    bar->setShowsCancelButton(true);
    EXPECT_LT(CGRectGetMaxX(bar->searchField()->frame()), bar->cancelButton()->frame().origin.x + 1);

    ASSERT_TRUE(UIDriver::tap(bar.get()));
    ASSERT_TRUE(UIDriver::type("Gen"));
    EXPECT_TRUE(UIDriver::tap(bar->cancelButton()));
    EXPECT_FALSE(bar->isFirstResponder());
    EXPECT_EQ(log.events, (std::vector<std::string>{"begin", "change Gen", "cancel", "end"}));
    // Resigning a bar without the keyboard is harmless.
    EXPECT_TRUE(bar->resignFirstResponder());
}

TEST_F(UISearchBarTest, RefusedEditingKeepsTheKeyboardAwayAndCodeSetsTextSilently)
{
    log.allowEditing = false;
    EXPECT_TRUE(UIDriver::tap(bar.get()));
    EXPECT_FALSE(bar->isFirstResponder());
    EXPECT_FALSE(UIDriver::type("x"));

    bar->setText(nsString("EGLL"));
    EXPECT_EQ(bar->text()->text(), "EGLL");
    EXPECT_TRUE(log.events.empty());
}

TEST_F(UISearchBarTest, DrawsTheTextOrThePlaceholderInAWhiteField)
{
    bar->setPlaceholder(nsString("Station or name"));
    const CGRect field = bar->searchField()->frame();
    {
        ViewPixels empty(bar.get());
        // The field is white in its middle; the bar around it is not.
        const Rgba inside = empty.at(static_cast<int>(CGRectGetMaxX(field)) - 10, static_cast<int>(CGRectGetMidY(field)));
        EXPECT_GT(inside.r, 250);
        EXPECT_LT(empty.at(2, 2).r, 250);
        // The placeholder is drawn: some pixels in the field's left part are dark.
        const int x0 = static_cast<int>(field.origin.x) + 8, y0 = static_cast<int>(field.origin.y) + 4;
        EXPECT_GT(empty.pixels().count(x0, y0, x0 + 60, y0 + static_cast<int>(field.size.height) - 8,
                                       [](Rgba p) { return p.r < 200; }),
                  0);
    }
}

TEST_F(UISearchBarTest, TheCancelButtonReadsOnTheBar)
{
    bar->setShowsCancelButton(true);
    const CGRect cancel = bar->cancelButton()->frame();
    const ViewPixels pixels(bar.get());
    // Tinted ink (blue, not grey) where the word is.
    EXPECT_GT(pixels.pixels().count(static_cast<int>(cancel.origin.x), 0, static_cast<int>(CGRectGetMaxX(cancel)), 44,
                                    [](Rgba p) { return p.b > 200 && p.r < 120; }),
              20);
}
