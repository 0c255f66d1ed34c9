#include "app/aerodata/ChannelCell.h"

#include <gtest/gtest.h>

#include "app/testing/ScreenHarness.h"
#include "platform/testing/NSStringText.h"
#include "platform/ui/UIColor.h"

namespace {

TEST(ChannelCellTest, AnOrangeTitleAndAWhiteDescriptionOfUpToFourLinesOnADarkRow)
{
    ScreenHarness harness;
    auto cell = makeRef<ChannelCell>("channel");
    cell->setFrame(CGRectMake(0, 0, 320, 86));
    cell->setBackgroundColor(UIColor::blackColor());
    cell->contentView()->setBackgroundColor(UIColor::blackColor());
    cell->title()->setText(nsString("Approach charts"));
    cell->compatibility()->setText(nsString("all"));
    cell->descriptionLabel()->setText(
        nsString("Every approach chart of the region, with the frequencies, the minima and the missed approach "
                 "procedures, kept up to date every twenty-eight days and readable without a connection in flight."));
    cell->layoutSubviews();
    std::unique_ptr<TestBitmap> picture = harness.snapshot("channel-cell.png", cell.get(), 1);
    ASSERT_NE(picture, nullptr);
    const PixelProbe pixels = picture->pixels();
    auto orange = [](Rgba p) { return p.r > 200 && p.g > 90 && p.g < 170 && p.b < 60; };
    auto white = [](Rgba p) { return p.r > 200 && p.g > 200 && p.b > 200; };
    // The title's orange stays in the title's frame.
    EXPECT_GT(pixels.count(65, 1, 237, 22, orange), 20);
    EXPECT_EQ(pixels.count(0, 40, 320, 86, orange), 0);
    // The description wraps over several lines below the title, within its frame.
    EXPECT_GT(pixels.count(65, 36, 320, 50, white), 10);
    EXPECT_GT(pixels.count(65, 50, 320, 64, white), 10);
    EXPECT_EQ(pixels.count(0, 22, 64, 86, white), 0);
}

} // namespace
