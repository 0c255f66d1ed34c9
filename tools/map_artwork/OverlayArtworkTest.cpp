#include "tools/map_artwork/OverlayArtwork.h"

#include "platform/testing/TestBitmap.h"
#include "tools/map_artwork/ArtworkTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

std::unique_ptr<TestBitmap> rendered(const std::string& name) { return bitmapOf(OverlayArtwork::render(name)); }

TEST(OverlayArtworkTest, BandPatternsAreSeamlessStripesOfTheirAreasColour)
{
    struct Case {
        const char* name;
        Rgba ink;
    };
    const Case cases[] = {
        {"reddashpattern.png", {255, 0, 0, 255}},
        {"purpledashpattern.png", {128, 0, 43, 255}},
        {"bluedashpattern.png", {0, 77, 230, 255}},
    };
    constexpr int side = OverlayArtwork::kPatternSide;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bitmap = rendered(c.name);
        ASSERT_TRUE(bitmap);
        const PixelProbe p = bitmap->pixels();
        ASSERT_EQ(p.width(), side);
        ASSERT_EQ(p.height(), side);
        int inked = 0, clear = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const Rgba q = p.at(x, y);
                // One step along a stripe, wrapping round the cell: the same
                // coverage, so repeated cells join without a seam.
                const Rgba along = p.at((x + 1) % side, (y + 1) % side);
                EXPECT_LE(std::abs(q.a - along.a), 8) << x << "," << y;
                if (q.a == 255) {
                    ++inked;
                    EXPECT_TRUE(nearly(q, c.ink, 2)) << q;
                } else if (q.a == 0) {
                    ++clear;
                }
            }
        // Stripes with the cell's own ground between them.
        EXPECT_GT(inked, side * 2);
        EXPECT_GT(clear, side * side / 3);
    }
}

TEST(OverlayArtworkTest, TheWarningSignIsAYellowTriangleWithABlackMark)
{
    auto bitmap = rendered("warning_yellow@2x.png");
    ASSERT_TRUE(bitmap);
    const PixelProbe p = bitmap->pixels();
    ASSERT_EQ(p.width(), 64);
    ASSERT_EQ(p.height(), 64);
    const auto yellow = [](Rgba q) { return q.a == 255 && q.r > 230 && q.g > 190 && q.b < 40; };
    const auto black = [](Rgba q) { return q.a == 255 && q.r < 40 && q.g < 40 && q.b < 40; };
    // Either side of the mark inside the triangle, the mark's stem and dot.
    EXPECT_TRUE(yellow(p.at(22, 44))) << p.at(22, 44);
    EXPECT_TRUE(yellow(p.at(42, 44))) << p.at(42, 44);
    EXPECT_TRUE(black(p.at(32, 30))) << p.at(32, 30);
    EXPECT_TRUE(black(p.at(32, 47))) << p.at(32, 47);
    // The corners beside the apex are clear.
    EXPECT_EQ(p.at(3, 3), kClear);
    EXPECT_EQ(p.at(60, 3), kClear);
}

TEST(OverlayArtworkTest, TimeMarksShowTheirMinutesOnAnOrangeDiscAtBothScales)
{
    std::string previous;
    for (const char* minutes : {"10", "5", "2"}) {
        SCOPED_TRACE(minutes);
        for (const int scale : {1, 2}) {
            const std::string name = std::string(minutes) + (scale == 2 ? "@2x.png" : ".png");
            auto bitmap = rendered(name);
            ASSERT_TRUE(bitmap) << name;
            const PixelProbe p = bitmap->pixels();
            const int side = 22 * scale;
            ASSERT_EQ(p.width(), side);
            EXPECT_EQ(p.at(0, 0), kClear);
            const auto orange = [](Rgba q) { return q.a == 255 && q.r > 190 && q.g > 70 && q.g < 130 && q.b < 30; };
            const auto white = [](Rgba q) { return q.a == 255 && q.r > 220 && q.g > 220 && q.b > 220; };
            EXPECT_GT(p.count(0, 0, side, side, orange), side * side / 4);
            // The figures: white glyph pixels in the middle of the disc.
            const int inner = 6 * scale;
            EXPECT_GT(p.count(inner, inner, side - inner, side - inner, white), 6 * scale * scale);
        }
        // Each mark carries its own figures.
        auto bitmap = rendered(std::string(minutes) + "@2x.png");
        std::string pixels;
        const PixelProbe p = bitmap->pixels();
        for (int y = 0; y < p.height(); ++y)
            for (int x = 0; x < p.width(); ++x)
                pixels += static_cast<char>(p.at(x, y).g);
        EXPECT_NE(pixels, previous);
        previous = pixels;
    }
}

TEST(OverlayArtworkTest, OnlyItsOwnNamesAreDrawn)
{
    EXPECT_EQ(OverlayArtwork::render("meteo_d.png"), nullptr);
    EXPECT_EQ(OverlayArtwork::render("warning_yellow.png"), nullptr);
}

} // namespace
