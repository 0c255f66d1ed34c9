#include "tools/map_artwork/SymbolArtwork.h"
#include "tools/map_artwork/AircraftSideViewArtwork.h"
#include "tools/map_artwork/AircraftSymbolArtwork.h"
#include "tools/map_artwork/OverlayArtwork.h"

#include "platform/testing/BuildFolders.h"
#include "platform/testing/TemporaryFolder.h"
#include "platform/testing/TestBitmap.h"
#include "tools/map_artwork/ArtworkTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

std::unique_ptr<TestBitmap> rendered(const std::string& name) { return bitmapOf(SymbolArtwork::render(name)); }

// The band patterns, the warning sign and the track marks, and the aircraft
// symbol sets have rules of their own (OverlayArtworkTest,
// AircraftSymbolArtworkTest).
bool hasRulesOfItsOwn(const std::string& name)
{
    std::vector<std::string> names = OverlayArtwork::fileNames();
    for (const std::string& aircraft : AircraftSymbolArtwork::fileNames())
        names.push_back(aircraft);
    for (const std::string& side : AircraftSideViewArtwork::fileNames())
        names.push_back(side);
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool isWhite(Rgba p) { return p.a > 200 && p.r > 220 && p.g > 220 && p.b > 220; }
// Opaque and clearly coloured: the symbol's own ink, not its halo.
bool isInk(Rgba p) { return p.a == 255 && (p.r < 200 || p.g < 200 || p.b < 200); }

TEST(SymbolArtworkTest, TheCommittedPicturesAreWhatTheToolDrawsNow)
{
    TemporaryFolder folder("map-artwork");
    std::string failed;
    ASSERT_TRUE(SymbolArtwork::writeAll(folder.path(), &failed)) << failed;
    for (const std::string& name : SymbolArtwork::fileNames()) {
        const std::string fresh = TemporaryFolder::read(folder.file(name));
        EXPECT_FALSE(fresh.empty()) << name;
        EXPECT_EQ(fresh, TemporaryFolder::read(BuildFolders::resources() + "/" + name))
            << name << " differs from the committed picture: run map_artwork on resources/";
    }
    // Only the pictures: nothing left half written beside them.
    EXPECT_EQ(folder.entries().size(), SymbolArtwork::fileNames().size());
}

TEST(SymbolArtworkTest, SymbolsAreInkWithAWhiteEdgeOnATransparentSquare)
{
    for (const std::string& name : SymbolArtwork::fileNames()) {
        if (name == "placeholder_pattern.png" || hasRulesOfItsOwn(name))
            continue;
        SCOPED_TRACE(name);
        auto bitmap = rendered(name);
        ASSERT_TRUE(bitmap);
        const PixelProbe p = bitmap->pixels();
        const int side = p.width(), last = side - 1;
        ASSERT_EQ(p.height(), side);
        const bool twice = name.ends_with("@2x.png");
        for (const auto& [x, y] : {std::pair{0, 0}, {last, 0}, {0, last}, {last, last}})
            EXPECT_EQ(p.at(x, y), kClear) << x << "," << y;
        // At one pixel a point the thin marks and the halo blend into their
        // neighbours: the halo is checked at 2x, where it is whole.
        EXPECT_GT(p.count(0, 0, side, side, [](Rgba q) { return q.a > 128 && !isWhite(q); }), side / 2);
        if (twice) {
            EXPECT_GT(p.count(0, 0, side, side, isWhite), 4);
        }
        // Nothing drawn runs into the top or bottom edge, where a neighbour would clip it.
        EXPECT_EQ(p.coveredIn(0, 0, side, 1) + p.coveredIn(0, last, side, side), 0);
    }
}

TEST(SymbolArtworkTest, EachPictureHasBothScales)
{
    for (const std::string& name : SymbolArtwork::fileNames()) {
        if (name == "placeholder_pattern.png" || hasRulesOfItsOwn(name) || !name.ends_with("@2x.png"))
            continue;
        SCOPED_TRACE(name);
        CGImageRef twice = SymbolArtwork::render(name);
        CGImageRef once = SymbolArtwork::render(name.substr(0, name.size() - 7) + ".png");
        ASSERT_TRUE(twice && once);
        EXPECT_EQ(CGImageGetWidth(twice), 2 * CGImageGetWidth(once));
        EXPECT_EQ(CGImageGetHeight(twice), 2 * CGImageGetHeight(once));
        CGImageRelease(twice);
        CGImageRelease(once);
    }
}

TEST(SymbolArtworkTest, TheRunwayBarPointsNorthAndTheOtherAerodromeHasNone)
{
    auto runway = rendered("airport@2x.png");
    auto noRunway = rendered("airport_no_rw@2x.png");
    ASSERT_TRUE(runway && noRunway);
    // Above and below the ring on the vertical through the centre: the bar.
    // Left and right of the ring at the same distance: nothing.
    const PixelProbe withBar = runway->pixels(), without = noRunway->pixels();
    EXPECT_TRUE(isInk(withBar.at(20, 5)));
    EXPECT_TRUE(isInk(withBar.at(20, 34)));
    EXPECT_EQ(withBar.coveredIn(0, 18, 5, 22), 0);
    EXPECT_EQ(withBar.coveredIn(35, 18, 40, 22), 0);
    EXPECT_EQ(without.coveredIn(18, 0, 22, 5), 0);
    EXPECT_EQ(without.coveredIn(18, 35, 22, 40), 0);
    // The symbol without runway marks its centre.
    EXPECT_TRUE(isInk(without.at(20, 20)));
}

TEST(SymbolArtworkTest, ThePlaceholderIsAQuietOpaqueChecker)
{
    auto bitmap = rendered("placeholder_pattern.png");
    ASSERT_TRUE(bitmap);
    const PixelProbe p = bitmap->pixels();
    ASSERT_EQ(p.width(), 32);
    EXPECT_EQ(p.coveredIn(0, 0, 32, 32, 254), 32 * 32);
    const Rgba topLeft = p.at(4, 4), topRight = p.at(28, 4);
    EXPECT_EQ(p.at(28, 28), topLeft);
    EXPECT_EQ(p.at(4, 28), topRight);
    EXPECT_NE(topLeft, topRight);
    // Subtle: light greys a few steps apart.
    EXPECT_LE(std::abs(topLeft.r - topRight.r), 30);
    EXPECT_GT(std::min(topLeft.r, topRight.r), 200);
}

TEST(SymbolArtworkTest, UnknownNamesAndUnwritableFoldersFailClearly)
{
    EXPECT_EQ(SymbolArtwork::render("nothing@2x.png"), nullptr);
    TemporaryFolder folder("map-artwork");
    std::string failed;
    EXPECT_FALSE(SymbolArtwork::writeAll(folder.file("missing"), &failed));
    EXPECT_EQ(failed, SymbolArtwork::fileNames().front());
    EXPECT_TRUE(folder.entries().empty());
}

} // namespace

TEST(SymbolArtworkTest, WeatherStationsShowTheirStateByColour)
{
    struct Case {
        const char* name;
        bool filled;
        bool (*colour)(Rgba);
    };
    const Case cases[] = {
        {"meteo_d@2x.png", false, [](Rgba p) { return p.r == p.g && p.g == p.b; }},
        {"meteo_v@2x.png", true, [](Rgba p) { return p.g > p.r + 80 && p.g > p.b + 80; }},
        {"meteo_m@2x.png", true, [](Rgba p) { return p.r > 200 && p.g > 120 && p.b < 60; }},
        {"meteo_i@2x.png", true, [](Rgba p) { return p.r > 180 && p.g < 80 && p.b < 60; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bitmap = rendered(c.name);
        ASSERT_TRUE(bitmap);
        const PixelProbe p = bitmap->pixels();
        EXPECT_GT(p.count(0, 0, 40, 40, [&](Rgba q) { return isInk(q) && c.colour(q); }), 20);
        // A disc is ink in its middle; the ring of a station without a report is open.
        EXPECT_EQ(isInk(p.at(20, 20)), c.filled);
    }
}

