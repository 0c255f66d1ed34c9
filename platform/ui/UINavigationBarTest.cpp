#include "platform/ui/UINavigationBar.h"

#include <gtest/gtest.h>

#include "platform/testing/NSStringText.h"
#include "platform/ui/ViewTestSupport.h"

namespace {

// The left and right ends of the dark ink in the bar's middle rows.
std::pair<int, int> inkSpan(UINavigationBar* bar, int from, int to)
{
    const ViewPixels pixels(bar);
    int left = -1, right = -1;
    for (int x = from; x < to; ++x)
        for (int y = 10; y < 34; ++y)
            if (const Rgba p = pixels.at(x, y); p.r < 100 && p.g < 100 && p.b < 100) {
                if (left < 0)
                    left = x;
                right = x;
            }
    return {left, right};
}

}  // namespace

TEST(UINavigationBarTest, ATitleWiderThanAThirdIsShownWholeAndCentred)
{
    auto bar = makeRef<UINavigationBar>(CGRectMake(0, 0, 320, 44));
    auto item = makeRef<UINavigationItem>();
    item->setTitle(nsString("Weather report"));
    item->setRightBarButtonItem(UIBarButtonItem::itemWithTitle(nsString("Edit"), UIBarButtonItemStyleBordered, {}));
    bar->setItems(item, nullptr);
    // The right button is tinted, not dark: only the title's ink counts.
    const auto [left, right] = inkSpan(bar.get(), 0, 320);
    ASSERT_GE(left, 0);
    EXPECT_LT(left, 320 / 3 - 5);
    EXPECT_GT(right, 2 * 320 / 3 + 5);
    EXPECT_NEAR((left + right) / 2.0, 160, 3);
}

TEST(UINavigationBarTest, ALongTitleStaysBetweenTheButtons)
{
    auto bar = makeRef<UINavigationBar>(CGRectMake(0, 0, 320, 44));
    auto back = makeRef<UINavigationItem>();
    back->setTitle(nsString("Stations"));
    auto item = makeRef<UINavigationItem>();
    item->setTitle(nsString("A very long title that cannot fit in the bar at all"));
    bar->setItems(item, back);
    const auto [left, right] = inkSpan(bar.get(), 0, 320);
    ASSERT_GE(left, 0);
    // Clear of the back button's text, which ends near 18 + its width.
    EXPECT_GT(left, 80);
    EXPECT_LE(right, 312);
}

// The back button shows the previous screen's title when it fits in the
// bar's left third; a longer one (or none) reads "Back" rather than an
// ellipsis the user cannot make sense of.
TEST(UINavigationBarTest, ABackTitleTooLongForItsThirdReadsBack)
{
    const auto render = [](const char* backTitle) {
        auto bar = makeRef<UINavigationBar>(CGRectMake(0, 0, 320, 44));
        auto back = makeRef<UINavigationItem>();
        if (backTitle)
            back->setTitle(nsString(backTitle));
        auto item = makeRef<UINavigationItem>();
        item->setTitle(nsString("LSGG"));
        bar->setItems(item, back);
        return ViewPixels(bar.get());
    };
    const auto same = [](const ViewPixels& a, const ViewPixels& b) {
        for (int y = 0; y < 44; ++y)
            for (int x = 0; x < 320; ++x)
                if (a.at(x, y) != b.at(x, y))
                    return false;
        return true;
    };
    const ViewPixels back = render("Back");
    EXPECT_TRUE(same(render("Weather report"), back));
    EXPECT_TRUE(same(render(nullptr), back));
    EXPECT_FALSE(same(render("Stations"), back)) << "a title that fits is shown";
}
