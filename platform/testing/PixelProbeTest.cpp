#include "platform/testing/PixelProbe.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A 4 x 3 picture with rows padded to 20 bytes: one red pixel at (2, 1) and a
// half-transparent blue one at (3, 2), the rest clear.
class PixelProbeTest : public ::testing::Test {
protected:
    PixelProbeTest() : bytes(20 * 3, 0)
    {
        put(2, 1, kOpaqueRed);
        put(3, 2, {0, 0, 128, 128});
        // The padding is never a pixel.
        bytes[16] = bytes[36] = 255;
    }
    void put(int x, int y, Rgba p)
    {
        uint8_t* at = &bytes[y * 20 + x * 4];
        at[0] = p.r, at[1] = p.g, at[2] = p.b, at[3] = p.a;
    }
    PixelProbe probe() const { return PixelProbe(bytes.data(), 4, 3, 20); }

    std::vector<uint8_t> bytes;
};

TEST_F(PixelProbeTest, ReadsPixelsByColumnAndRowFromTheTop)
{
    EXPECT_EQ(probe().at(2, 1), kOpaqueRed);
    EXPECT_EQ(probe().at(1, 2), kClear);
    EXPECT_EQ(probe().at(3, 2), (Rgba{0, 0, 128, 128}));
    EXPECT_EQ(probe().at(0, 1), kClear) << "the padding of the row above is not the next row's first pixel";
}

TEST_F(PixelProbeTest, RegionsHoldWhatTheyCover)
{
    struct Case {
        const char* name;
        int x0, y0, x1, y1;
        bool red;
        int covered, halfCovered;
    } cases[] = {
        {"the whole picture", 0, 0, 4, 3, true, 2, 1},
        {"the red pixel alone", 2, 1, 3, 2, true, 1, 1},
        {"ending just before it", 0, 0, 2, 3, false, 0, 0},
        {"starting just after it", 3, 0, 4, 3, false, 1, 0},
        {"the row under it", 0, 2, 4, 3, false, 1, 0},
        {"empty", 2, 1, 2, 1, false, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(probe().contains(c.x0, c.y0, c.x1, c.y1, kOpaqueRed), c.red) << c.name;
        EXPECT_EQ(probe().coveredIn(c.x0, c.y0, c.x1, c.y1), c.covered) << c.name;
        EXPECT_EQ(probe().coveredIn(c.x0, c.y0, c.x1, c.y1, 128), c.halfCovered) << c.name;
    }
}

TEST_F(PixelProbeTest, AColourIsFoundWithinItsTolerance)
{
    put(0, 0, {250, 5, 0, 255});
    put(2, 1, kClear);
    EXPECT_FALSE(probe().contains(0, 0, 4, 3, kOpaqueRed, 4));
    EXPECT_TRUE(probe().contains(0, 0, 4, 3, kOpaqueRed, 5));
    EXPECT_TRUE(nearly({250, 5, 0, 255}, kOpaqueRed, 5));
    EXPECT_FALSE(nearly({255, 0, 0, 250}, kOpaqueRed, 4)) << "alpha counts too";
}

TEST_F(PixelProbeTest, BoxesAreInclusiveAndEmptyWhenNothingPasses)
{
    int left = 0, top = 0, right = 0, bottom = 0;
    ASSERT_TRUE(probe().inkBox(left, top, right, bottom));
    EXPECT_EQ((std::vector<int>{left, top, right, bottom}), (std::vector<int>{2, 1, 3, 2}));
    EXPECT_FALSE(probe().box(0, 0, 2, 3, [](Rgba p) { return p.a > 0; }, left, top, right, bottom));

    int first = 0, last = 0;
    EXPECT_EQ(probe().coveredRows(0, 4, first, last), 2);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 2);
    EXPECT_EQ(probe().coveredRows(0, 2, first, last), 0);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(last, -1);
}

}  // namespace
