/*
 * Checks the rendered masks and shapes pixel by pixel: white on clear with a free border, mirrored
 * halves, a mask that surrounds its shape, and a distinct outline per set. The tests go through
 * rendered(), which turns a file name into a bitmap, or null when nothing was drawn, so each
 * asserts the bitmap before probing it.
 */
#include "tools/map_artwork/AircraftSymbolArtwork.h"

#include "platform/testing/TestBitmap.h"
#include "tools/map_artwork/ArtworkTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>

namespace {

constexpr int kSide = AircraftSymbolArtwork::kSide;

std::unique_ptr<TestBitmap> rendered(const std::string& name) { return bitmapOf(AircraftSymbolArtwork::render(name)); }

const char* const kSets[] = {"ACFT", "HELO", "GLD", "HAB", "JET"};

TEST(AircraftSymbolArtworkTest, EachSetHasAMaskAndAShapeOfWhiteOnClear)
{
    for (const char* set : kSets) {
        for (const std::string& name : {std::string(set) + "_MASK@2x.png", std::string(set) + "@2x.png"}) {
            SCOPED_TRACE(name);
            auto bitmap = rendered(name);
            ASSERT_TRUE(bitmap);
            const PixelProbe p = bitmap->pixels();
            ASSERT_EQ(p.width(), kSide);
            ASSERT_EQ(p.height(), kSide);
            // White where drawn (the map reads either grey level or
            // coverage), and a fair part of the square.
            EXPECT_EQ(p.count(0, 0, kSide, kSide, [](Rgba q) { return q.a > 0 && !nearly(q, Rgba {q.a, q.a, q.a, q.a}, 1); }),
                      0);
            // Counts only practically opaque pixels and wants more than 14400 / 12 = 1200 of them.
            EXPECT_GT(p.coveredIn(0, 0, kSide, kSide, 254), kSide * kSide / 12);
            // Clear along the border, so that no rim is cut off.
            EXPECT_EQ(p.coveredIn(0, 0, kSide, 2) + p.coveredIn(0, kSide - 2, kSide, kSide)
                          + p.coveredIn(0, 0, 2, kSide) + p.coveredIn(kSide - 2, 0, kSide, kSide),
                      0);
        }
    }
}

TEST(AircraftSymbolArtworkTest, PicturesMirrorAboutTheVertical)
{
    for (const std::string& name : AircraftSymbolArtwork::fileNames()) {
        SCOPED_TRACE(name);
        auto bitmap = rendered(name);
        ASSERT_TRUE(bitmap);
        const PixelProbe p = bitmap->pixels();
        // Column 0 is compared with 119, column 1 with 118 and so on. A difference of up to 24 in
        // alpha is let through, since edge smoothing need not round alike on both sides.
        int differing = 0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide / 2; ++x)
                differing += std::abs(p.at(x, y).a - p.at(kSide - 1 - x, y).a) > 24 ? 1 : 0;
        EXPECT_EQ(differing, 0);
    }
}

// Wherever the shape is tinted, the mask reaches the rim's width beyond it
// (less the pixels that edges part cover), so the colour always has a
// white edge.
TEST(AircraftSymbolArtworkTest, TheMaskLeavesARimRoundTheShape)
{
    // 5 - 2 = 3 pixels: even a faintly covered pixel counts as shape below, while only a fully
    // opaque one counts as mask.
    constexpr int rim = AircraftSymbolArtwork::kRim - 2;
    for (const char* set : kSets) {
        SCOPED_TRACE(set);
        auto mask = rendered(std::string(set) + "_MASK@2x.png");
        auto shape = rendered(std::string(set) + "@2x.png");
        ASSERT_TRUE(mask && shape);
        const PixelProbe m = mask->pixels(), s = shape->pixels();
        // A position outside the picture counts as not masked, so a shape too close to the border
        // fails and the probe is never asked for a pixel that does not exist.
        const auto masked = [&m](int x, int y) { return x >= 0 && y >= 0 && x < kSide && y < kSide && m.at(x, y).a == 255; };
        int thin = 0, rimOnly = 0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                // Guards the opposite case: more than 2 * 3 * 120 = 720 pixels must belong to the
                // mask alone.
                if (m.at(x, y).a == 255 && s.at(x, y).a == 0)
                    ++rimOnly;
                if (s.at(x, y).a == 0)
                    continue;
                // Visits the disc of radius 3 round the pixel: offset (2, 2) counts, as 8 <= 9,
                // but (3, 1) does not, as 10 > 9.
                for (int dy = -rim; dy <= rim; ++dy)
                    for (int dx = -rim; dx <= rim; ++dx)
                        if (dx * dx + dy * dy <= rim * rim && !masked(x + dx, y + dy))
                            ++thin;
            }
        EXPECT_EQ(thin, 0);
        EXPECT_GT(rimOnly, 2 * rim * kSide);
    }
}

TEST(AircraftSymbolArtworkTest, EverySetHasAnOutlineOfItsOwn)
{
    std::set<std::string> outlines;
    for (const char* set : kSets) {
        auto mask = rendered(std::string(set) + "_MASK@2x.png");
        ASSERT_TRUE(mask);
        const PixelProbe p = mask->pixels();
        // A coarse print of the mask, 30 × 30 samples as text. Equal prints collapse in the set,
        // so two sets with the same outline make the final count fall short.
        std::string coverage;
        for (int y = 0; y < kSide; y += 4)
            for (int x = 0; x < kSide; x += 4)
                coverage += p.at(x, y).a > 128 ? '#' : '.';
        outlines.insert(coverage);
    }
    EXPECT_EQ(outlines.size(), std::size(kSets));
}

TEST(AircraftSymbolArtworkTest, OnlyItsOwnNamesAreDrawn)
{
    // Near misses: names without the @2x suffix, a side view's name, an unknown set and an
    // unrelated picture.
    for (const char* name : {"ACFT.png", "ACFT_MASK.png", "ACFT_SIDE@2x.png", "UFO@2x.png", "meteo_d.png"})
        EXPECT_EQ(AircraftSymbolArtwork::render(name), nullptr) << name;
}

}  // namespace
