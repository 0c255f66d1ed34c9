/*
 * Checks a gradient button both by its layer settings and by its pixels. A table of expected
 * colours drives the two painted types, comparing the ends of each state's strip and then the
 * button as drawn on screen. A second test covers a type without colours, which keeps the shape
 * but paints nothing.
 */
#include "kit/ui/GradientButton.h"

#include <gtest/gtest.h>

#include "platform/ui/ViewTestSupport.h"

namespace {

struct Expected {
    int type;
    Rgba border, normalTop, normalBottom, highlightedTop, highlightedBottom;
};

TEST(GradientButtonTest, EachTypePaintsItsBorderAndBothGradients)
{
    const Expected cases[] = {
        {0, {158, 0, 0, 255}, {254, 0, 0, 255}, {141, 0, 0, 255}, {214, 0, 0, 255}, {121, 0, 0, 255}},
        {1, {0, 0, 248, 255}, {5, 140, 245, 255}, {1, 93, 230, 255}, {0, 110, 215, 255}, {0, 63, 200, 255}},
    };
    for (const Expected& e : cases) {
        // Adds the type to failure messages, as both cases share the checks below.
        SCOPED_TRACE(e.type);
        auto button = makeRef<GradientButton>(CGRectMake(0, 0, 120, 40));
        button->setGradientType(e.type);
        EXPECT_EQ(button->layer()->cornerRadius(), 5);
        EXPECT_TRUE(button->layer()->masksToBounds());
        EXPECT_EQ(button->layer()->borderWidth(), 1);
        UIColor* border = button->layer()->borderColor();
        // Adding 0.5 rounds to the nearest byte; a plain cast would turn 157.99 into 157 instead
        // of 158.
        EXPECT_EQ((Rgba{uint8_t(border->red() * 255 + 0.5), uint8_t(border->green() * 255 + 0.5),
                        uint8_t(border->blue() * 255 + 0.5), 255}),
                  e.border);

        UIImage* normal = button->backgroundImageForState(UIControlStateNormal);
        UIImage* highlighted = button->backgroundImageForState(UIControlStateHighlighted);
        ASSERT_TRUE(normal && highlighted);
        EXPECT_EQ(normal->size().width, 1);
        EXPECT_EQ(normal->size().height, 40);
        ViewPixels n(normal), h(highlighted);
        // The tolerance allows for sampling inside the gradient: at the centre of the first of 40
        // pixel rows red is about 254 - 113 * 0.5 / 40 = 252.6, not 254.
        EXPECT_TRUE(nearly(n.at(0, 0), e.normalTop, 4)) << n.at(0, 0);
        EXPECT_TRUE(nearly(n.at(0, 39), e.normalBottom, 4)) << n.at(0, 39);
        EXPECT_TRUE(nearly(h.at(0, 0), e.highlightedTop, 4)) << h.at(0, 0);
        EXPECT_TRUE(nearly(h.at(0, 39), e.highlightedBottom, 4)) << h.at(0, 39);

        // On screen the strip is stretched sideways and the corners are cut.
        ViewPixels shown(button.get());
        EXPECT_TRUE(nearly(shown.at(60, 20), n.at(0, 20), 4)) << shown.at(60, 20);
        EXPECT_EQ(shown.at(0, 0), kClear);
    }
}

TEST(GradientButtonTest, OtherTypesAreRoundedAndBorderedButEmpty)
{
    auto button = makeRef<GradientButton>(CGRectMake(0, 0, 80, 30));
    // Any number but 0 and 1 would do; the border then keeps the layer's default black.
    button->setGradientType(7);
    EXPECT_EQ(button->layer()->cornerRadius(), 5);
    EXPECT_EQ(button->layer()->borderWidth(), 1);
    EXPECT_TRUE(button->layer()->borderColor()->isEqual(UIColor::blackColor().get()));
    for (unsigned state : {UIControlStateNormal, UIControlStateHighlighted}) {
        UIImage* image = button->backgroundImageForState(state);
        ASSERT_TRUE(image);
        // No covered pixel in the whole 1 by 30 strip: the image exists but is fully transparent.
        EXPECT_EQ(ViewPixels(image).pixels().coveredIn(0, 0, 1, 30), 0);
    }
}

}  // namespace
