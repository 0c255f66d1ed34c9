#include "tools/icons/InstrumentArtwork.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "pelindor/instruments/DialScales.h"
#include "platform/testing/TemporaryFolder.h"
#include "platform/testing/TestBitmap.h"

namespace {

// The picture drawn into a test bitmap, read from the top-left corner.
Rgba pixelAt(CGImageRef image, double x, double y)
{
    return TestBitmap(image).at(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
}

// Where a needle at `degrees` crosses the dial's tick ring (300-point face).
double tickX(double degrees) { return 150 + 140 * std::sin(degrees * M_PI / 180); }
double tickY(double degrees) { return 150 - 140 * std::cos(degrees * M_PI / 180); }

TEST(InstrumentArtworkTest, EveryPictureIsDrawnAtBothScales)
{
    for (const std::string& name : InstrumentArtwork::names()) {
        SCOPED_TRACE(name);
        CGImageRef one = InstrumentArtwork::render(name, 1), two = InstrumentArtwork::render(name, 2);
        ASSERT_TRUE(one && two);
        EXPECT_EQ(CGImageGetWidth(two), 2 * CGImageGetWidth(one));
        EXPECT_EQ(CGImageGetHeight(two), 2 * CGImageGetHeight(one));
        CGImageRelease(one);
        CGImageRelease(two);
    }
    EXPECT_EQ(InstrumentArtwork::render("noSuchPicture", 1), nullptr);

    TemporaryFolder folder;
    ASSERT_TRUE(InstrumentArtwork::writeAll(folder.path(), nullptr));
    EXPECT_TRUE(std::filesystem::exists(folder.path() + "/ringSpeedKTS@2x.png"));
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "/ringSpeedKTS.png.tmp"));
}

// A needle turned by the instrument's scale lands on a tick of the dial,
// and half a step further on the dark face.
TEST(InstrumentArtworkTest, DialTicksStandWhereTheNeedlesPointForTheirValues)
{
    struct Case {
        const char* dial;
        double onTick, offTick;  // needle angles
    } cases[] = {
        {"ringSpeedKTS", DialScales::speedAngle(100, false), DialScales::speedAngle(102.5, false)},
        {"ringSpeedKMH", DialScales::speedAngle(200, true), DialScales::speedAngle(205, true)},
        {"ringVario", DialScales::varioAngle(2.54, false), DialScales::varioAngle(2.54 * 1.1, false)},
        {"ringVarioM", DialScales::varioAngle(4, true), DialScales::varioAngle(4.5, true)},
        {"ringAlt", DialScales::altimeterAngle(300, 1000), DialScales::altimeterAngle(310, 1000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dial);
        CGImageRef image = InstrumentArtwork::render(c.dial, 1);
        ASSERT_TRUE(image);
        EXPECT_GT(pixelAt(image, tickX(c.onTick), tickY(c.onTick)).r, 200);
        EXPECT_LT(pixelAt(image, tickX(c.offTick), tickY(c.offTick)).r, 60);
        CGImageRelease(image);
    }
}

// The tab items' pictures the screens name: ink within the square, a clear
// ground at the corners (the tab bar draws a picture as it is).
TEST(InstrumentArtworkTest, TheTabItemsNamedByTheScreensAreGlyphsOnAClearGround)
{
    for (const char* name : {"weather", "inputs", "waypoint_r", "time", "calculator", "radar", "Search"}) {
        SCOPED_TRACE(name);
        CGImageRef image = InstrumentArtwork::render(name, 2);
        ASSERT_TRUE(image);
        ASSERT_EQ(CGImageGetWidth(image), 60u);
        const TestBitmap bitmap(image);
        int inked = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x)
                inked += bitmap.at(x, y).a > 128;
        EXPECT_GT(inked, 60 * 60 / 10) << "a glyph a person can make out";
        EXPECT_LT(inked, 60 * 60 / 2) << "a glyph, not a filled square";
        for (auto [x, y] : {std::pair {0, 0}, {59, 0}, {0, 59}, {59, 59}})
            EXPECT_EQ(bitmap.at(x, y).a, 0);
        CGImageRelease(image);
    }
}

}  // namespace
