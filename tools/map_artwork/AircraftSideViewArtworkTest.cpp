/*
 * Renders the side views by file name and checks their pixels: size, enough dark fill and white
 * rim, a clear border, and a direction of flight to the right. Row 0 of the probe is the top of
 * the picture, although the artwork is drawn with y up.
 */
#include "tools/map_artwork/AircraftSideViewArtwork.h"

#include "platform/testing/TestBitmap.h"
#include "tools/map_artwork/ArtworkTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace {

constexpr int kWidth = AircraftSideViewArtwork::kWidth, kHeight = AircraftSideViewArtwork::kHeight;

// The fill's strongest channel is 0.14, about 36 of 255, so 60 leaves room; the alpha bound drops
// part-covered edge pixels.
bool dark(Rgba p) { return p.a > 250 && p.r < 60 && p.g < 60 && p.b < 60; }
bool white(Rgba p) { return p.a > 200 && p.r > 200 && p.g > 200 && p.b > 200; }

TEST(AircraftSideViewArtworkTest, EverySetHasADarkSideViewWithAWhiteRimAtBothScales)
{
    for (const char* set : {"ACFT", "HELO", "GLD", "HAB", "JET"}) {
        for (int scale : {1, 2}) {
            const std::string name = std::string(set) + (scale > 1 ? "_SIDE@2x.png" : "_SIDE.png");
            SCOPED_TRACE(name);
            std::unique_ptr<TestBitmap> bitmap = bitmapOf(AircraftSideViewArtwork::render(name));
            ASSERT_TRUE(bitmap);
            const PixelProbe p = bitmap->pixels();
            ASSERT_EQ(p.width(), kWidth * scale);
            ASSERT_EQ(p.height(), kHeight * scale);
            // At 1x the area is 64 × 32 = 2048, so more than 204 dark and 20 white pixels are
            // required.
            const int area = p.width() * p.height();
            EXPECT_GT(p.count(0, 0, p.width(), p.height(), dark), area / 10);
            EXPECT_GT(p.count(0, 0, p.width(), p.height(), white), area / 100);
            // Clear along the border: nothing is cut off.
            EXPECT_EQ(p.coveredIn(0, 0, p.width(), 1) + p.coveredIn(0, p.height() - 1, p.width(), p.height()) +
                          p.coveredIn(0, 0, 1, p.height()) + p.coveredIn(p.width() - 1, 0, p.width(), p.height()),
                      0);
        }
    }
    EXPECT_EQ(AircraftSideViewArtwork::render("ACFT_SIDE@3x.png"), nullptr);
}

TEST(AircraftSideViewArtworkTest, TheSetsDifferAndTheNoseIsToTheRight)
{
    std::set<int> coverages;
    // The balloon is left out because it has no tail fin or nose to look for.
    for (const char* set : {"ACFT", "HELO", "GLD", "JET"}) {
        std::unique_ptr<TestBitmap> bitmap = bitmapOf(AircraftSideViewArtwork::render(std::string(set) + "_SIDE@2x.png"));
        ASSERT_TRUE(bitmap);
        const PixelProbe p = bitmap->pixels();
        coverages.insert(p.coveredIn(0, 0, p.width(), p.height()));
        // The tail fin stands high at the left; the nose is low at the right.
        EXPECT_GT(p.coveredIn(0, 0, p.width() / 4, p.height() / 4), 0) << set;
        // Only the top 4 of 64 rows must be empty here: the helicopter's rotor with its rim
        // reaches 28.5 of 32 units, which is 7 rows below the top.
        EXPECT_EQ(p.coveredIn(p.width() * 3 / 4, 0, p.width(), p.height() / 16), 0) << set;
    }
    EXPECT_EQ(coverages.size(), 4u);
}

}  // namespace
