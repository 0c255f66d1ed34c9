// Bars share their look: a light or black fill, and a hairline along the side
// that faces the screen's content.
#include "platform/ui/UIStyledBar.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UITabBar.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/ViewTestSupport.h"

namespace {

constexpr Rgba lightFill{247, 247, 247, 255};
constexpr Rgba blackFill{26, 26, 26, 255};

struct Bar {
    std::string name;
    std::function<Ref<UIView>()> make;
    // The row of the hairline, the other edge's row holds the plain fill.
    int hairlineRow;
    int plainRow;
};

TEST(UIStyledBarTest, TheHairlineRunsAlongTheSideFacingTheContent)
{
    const std::vector<Bar> bars{
        {"navigation bar", [] { return Ref<UIView>(makeRef<UINavigationBar>(CGRectMake(0, 0, 320, 44))); }, 43, 0},
        {"toolbar", [] { return Ref<UIView>(makeRef<UIToolbar>(CGRectMake(0, 0, 320, 44))); }, 0, 43},
        {"tab bar", [] { return Ref<UIView>(makeRef<UITabBar>(CGRectMake(0, 0, 320, 49))); }, 0, 48},
    };
    for (const Bar& bar : bars) {
        SCOPED_TRACE(bar.name);
        Ref<UIView> view = bar.make();
        const ViewPixels pixels(view.get());
        EXPECT_TRUE(nearly(pixels.at(160, bar.plainRow), lightFill)) << pixels.at(160, bar.plainRow);
        EXPECT_LT(pixels.at(160, bar.hairlineRow).g, lightFill.g - 10) << pixels.at(160, bar.hairlineRow);
    }
}

TEST(UIStyledBarTest, TheBlackStyleDarkensTheBarAndAsksForARedraw)
{
    const std::vector<std::pair<std::string, std::function<Ref<UIStyledBar>()>>> bars{
        {"navigation bar", [] { return Ref<UIStyledBar>(makeRef<UINavigationBar>(CGRectMake(0, 0, 320, 44))); }},
        {"toolbar", [] { return Ref<UIStyledBar>(makeRef<UIToolbar>(CGRectMake(0, 0, 320, 44))); }},
    };
    for (const auto& [name, make] : bars) {
        SCOPED_TRACE(name);
        Ref<UIStyledBar> bar = make();
        EXPECT_EQ(bar->barStyle(), UIBarStyleDefault);
        EXPECT_TRUE(nearly(ViewPixels(bar.get()).at(160, 22), lightFill));

        bar->setBarStyle(UIBarStyleBlack);
        EXPECT_TRUE(bar->layer()->needsDisplay());
        EXPECT_EQ(bar->barStyle(), UIBarStyleBlack);
        const ViewPixels black(bar.get());
        EXPECT_TRUE(nearly(black.at(160, 22), blackFill)) << black.at(160, 22);
        EXPECT_FALSE(bar->layer()->needsDisplay());

        bar->setBarStyle(UIBarStyleDefault);
        EXPECT_TRUE(bar->layer()->needsDisplay());
        EXPECT_TRUE(nearly(ViewPixels(bar.get()).at(160, 22), lightFill));
    }
}

}  // namespace
