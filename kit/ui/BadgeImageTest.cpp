/*
 * Builds badges from one text and compares their size and a few sampled pixels with what the
 * text's own measurement and the fill colour predict. The loop runs once without a colour, for the
 * default red, and once with green.
 */
#include "kit/ui/BadgeImage.h"

#include <gtest/gtest.h>

#include "platform/testing/TestBitmap.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"
#include "qlx/draw/BaseDrawString.h"

namespace {

// The finished badge, drawn upright into a test bitmap of its size.
class BadgePixels {
public:
    explicit BadgePixels(BadgeImage* badge) : bitmap(static_cast<int>(badge->width()), static_cast<int>(badge->height()))
    {
        CGContextDrawImage(bitmap.context(), CGRectMake(0, 0, badge->width(), badge->height()), badge->cgImage());
    }
    TestBitmap bitmap;
};

class BadgeImageTest : public ::testing::Test {
protected:
    BaseAutoreleasePool pool;
};

TEST_F(BadgeImageTest, SizedByItsTextWithAWhiteEdgedFillAndWhiteText)
{
    BaseString* text = BaseString::stringWithCString("3 Updates");
    auto* measure = new BaseDrawString(text, BaseFont::helveticaFont(14));
    // Measured in the same font and size as the badge, so the expected sizes are this plus 20
    // across and 8 down.
    const BaseSize size = measure->size();
    BaseObject::release(measure);

    for (BaseColor* fill : {static_cast<BaseColor*>(nullptr), BaseColor::colorWithRGBA(0, 0.5f, 0, 1)}) {
        auto* badge = new BadgeImage(text, 14, fill, true);
        EXPECT_EQ(badge->width(), static_cast<uint32_t>(size.width + 20));
        EXPECT_EQ(badge->height(), static_cast<uint32_t>(size.height + 8));
        // Stops the test here on null, since the helper below draws the image without checking it.
        ASSERT_NE(badge->cgImage(), nullptr);
        BadgePixels pixels(badge);
        const int midRow = static_cast<int>(badge->height()) / 2;
        const Rgba expectedFill = fill ? Rgba{0, 128, 0, 255} : kOpaqueRed;
        // Column 6 lies left of the text area, which starts at column 10, so the fill shows alone.
        // Half green is 127.5 of 255, hence 128 and a tolerance of 2.
        EXPECT_TRUE(nearly(pixels.bitmap.at(6, midRow), expectedFill, 2)) << pixels.bitmap.at(6, midRow);
        EXPECT_EQ(pixels.bitmap.at(0, 0), kClear);  // outside the rounded corner
        const int textEnd = static_cast<int>(badge->width()) - 10;
        EXPECT_TRUE(pixels.bitmap.pixels().contains(10, midRow, textEnd, midRow + 1, {255, 255, 255, 255}, 0))
            << "no white text across the middle";
        BaseObject::release(badge);
    }
}

}  // namespace
