#include "tools/icons/InstrumentArtwork.h"

#include <gtest/gtest.h>

#include <cmath>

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

}  // namespace
