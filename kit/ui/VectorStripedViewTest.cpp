#include "kit/ui/VectorStripedView.h"

#include <gtest/gtest.h>

#include "platform/ui/ViewTestSupport.h"

namespace {

constexpr Rgba kYellow{255, 255, 0, 255};
constexpr Rgba kBlack{0, 0, 0, 255};

TEST(VectorStripedViewTest, BandsLeanRightAndAreAsWideAsTheGaps)
{
    auto banner = makeRef<VectorStripedView>(CGRectMake(0, 0, 100, 20));
    EXPECT_EQ(banner->contentMode(), UIViewContentModeRedraw);
    ViewPixels pixels(banner.get());
    // Half way down the first band runs from x 10 to 30, the second from 50 to 70.
    const std::pair<int, Rgba> row[] = {{5, kYellow}, {20, kBlack}, {35, kYellow}, {45, kYellow}, {60, kBlack}};
    for (const auto& [x, colour] : row)
        EXPECT_EQ(pixels.at(x, 10), colour) << "x " << x;
    // Leaning right: near the bottom the first band sits further left than near the top.
    EXPECT_EQ(pixels.at(3, 18), kBlack);
    EXPECT_EQ(pixels.at(3, 2), kYellow);
    EXPECT_EQ(pixels.at(30, 2), kBlack);
}

// A banner without width or height paints nothing at all, not even one band
// outside its bounds: its drawing runs straight into a larger bitmap.
TEST(VectorStripedViewTest, EmptyBannerPaintsNoBand)
{
    for (const CGRect frame : {CGRectMake(0, 0, 0, 20), CGRectMake(0, 0, 40, 0)}) {
        auto banner = makeRef<VectorStripedView>(frame);
        TestBitmap bitmap(60, 30);
        banner->drawLayerInContext(banner->layer(), bitmap.context());
        EXPECT_EQ(bitmap.pixels().coveredIn(0, 0, 60, 30), 0) << frame.size.width << " x " << frame.size.height;
    }
}

// The caption's red and white copies: the white one is the red one moved by (1, 1).
TEST(VectorStripedViewTest, CaptionIsRedOverAWhiteShadowOnePointRightAndDown)
{
    auto banner = makeRef<VectorStripedView>(CGRectMake(0, 0, 200, 40));
    ViewPixels plain(banner.get());
    banner->setDisplayText(NSString::stringWithUTF8String("CLOSED"));
    ViewPixels captioned(banner.get());
    int red[4] = {200, 40, -1, -1}, white[4] = {200, 40, -1, -1}, plainColoured = 0;
    auto grow = [](int box[4], int x, int y) {
        box[0] = std::min(box[0], x), box[1] = std::min(box[1], y);
        box[2] = std::max(box[2], x), box[3] = std::max(box[3], y);
    };
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x) {
            const Rgba p = captioned.at(x, y), q = plain.at(x, y);
            plainColoured += q.r > 200 && q.g < 50;
            if (p.r > 200 && p.g < 50 && p.b < 50)
                grow(red, x, y);
            if (p.r > 200 && p.g > 200 && p.b > 200)
                grow(white, x, y);
        }
    EXPECT_EQ(plainColoured, 0);
    ASSERT_GE(red[2], 0);
    ASSERT_GE(white[2], 0);
    EXPECT_EQ(white[2], red[2] + 1);
    EXPECT_EQ(white[3], red[3] + 1);
    EXPECT_LT(red[0], 100);
    EXPECT_GT(red[2], 100);  // centred
}

}  // namespace
