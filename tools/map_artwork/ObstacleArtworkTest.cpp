#include "tools/map_artwork/ObstacleArtwork.h"

#include "platform/testing/BuildFolders.h"
#include "pelindor/aerodata/ObstaclesSymbols.h"
#include "platform/graphics/CGContext.h"
#include "platform/testing/TestBitmap.h"
#include "tools/map_artwork/ArtworkTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

std::unique_ptr<TestBitmap> rendered(const std::string& name) { return bitmapOf(ObstacleArtwork::render(name)); }

bool isLight(Rgba p) { return p.a == 255 && p.r > 200 && p.g > 110 && p.g < 190 && p.b < 60; }
bool isRed(Rgba p) { return p.a == 255 && p.r > 160 && p.g < 60 && p.b < 60; }
bool isDarkBlue(Rgba p) { return p.a == 255 && p.r < 60 && p.g < 60 && p.b > 90; }

TEST(ObstacleArtworkTest, EveryPictureTheSymbolsLoadIsDrawnAtBothScales)
{
    const char* const* names = ObstaclesSymbols::imageFileNames();
    for (int i = 0; i < ObstaclesSymbols::kImageCount; ++i) {
        const std::string once = names[i];
        const std::string twice = once.substr(0, once.size() - 4) + "@2x.png";
        SCOPED_TRACE(once);
        auto small = rendered(once), large = rendered(twice);
        ASSERT_TRUE(small && large);
        EXPECT_EQ(small->pixels().width(), ObstacleArtwork::kSide);
        EXPECT_EQ(large->pixels().width(), 2 * ObstacleArtwork::kSide);
    }
    EXPECT_EQ(ObstacleArtwork::fileNames().size(), 2u * ObstaclesSymbols::kImageCount);
    EXPECT_EQ(ObstacleArtwork::render("16_Nothing.png"), nullptr);
}

TEST(ObstacleArtworkTest, LightsTallnessAndInkShowInThePictures)
{
    struct Case {
        const char* name;
        bool lit, tall;
    } cases[] = {
        {"00_300ftLightedObstacle@2x.png", true, false}, {"02_300ftObstacle@2x.png", false, false},
        {"04_500ftLightedObstacle@2x.png", true, true},  {"05_500ftObstacle@2x.png", false, true},
        {"12_Tower@2x.png", false, false},               {"13_TowerLighted@2x.png", true, false},
        {"14_WindTurbine@2x.png", false, false},         {"15_WindTurbineLighted@2x.png", true, false},
        {"06_Chimney@2x.png", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bitmap = rendered(c.name);
        ASSERT_TRUE(bitmap);
        const PixelProbe p = bitmap->pixels();
        const int side = p.width();
        EXPECT_EQ(p.count(0, 0, side, side, isLight) > 10, c.lit);
        EXPECT_EQ(p.count(0, 0, side, side, isRed) > 30, c.tall);
        EXPECT_EQ(p.count(0, 0, side, side, isDarkBlue) > 30, !c.tall);
        EXPECT_EQ(p.at(0, 0), kClear);
    }
}

// The sixteen pictures at 2x on the map's light background and on a dark
// tile, as a person checks them: build/snapshots/aerodata-obstacle-symbols.png.
TEST(ObstacleArtworkTest, SheetOfTheSixteenPictures)
{
    constexpr int cell = 64, columns = 8;
    const int rows = 2 * ((ObstaclesSymbols::kImageCount + columns - 1) / columns);
    TestBitmap sheet(cell * columns, cell * rows);
    CGContextRef c = sheet.context();
    CGContextSetRGBFillColor(c, 0.93, 0.91, 0.84, 1);
    CGContextFillRect(c, CGRectMake(0, cell * rows / 2.0, cell * columns, cell * rows / 2.0));
    CGContextSetRGBFillColor(c, 0.2, 0.25, 0.2, 1);
    CGContextFillRect(c, CGRectMake(0, 0, cell * columns, cell * rows / 2.0));
    const char* const* names = ObstaclesSymbols::imageFileNames();
    for (int half = 0; half < 2; ++half)
        for (int i = 0; i < ObstaclesSymbols::kImageCount; ++i) {
            const std::string once = names[i];
            CGImageRef image = ObstacleArtwork::render(once.substr(0, once.size() - 4) + "@2x.png");
            ASSERT_NE(image, nullptr);
            const int row = rows - 1 - (half * rows / 2 + i / columns);
            CGContextDrawImage(c, CGRectMake((i % columns) * cell + 8, row * cell + 8, 48, 48), image);
            CGImageRelease(image);
        }
    const std::string folder = BuildFolders::snapshots();
    CGImageRef picture = CGBitmapContextCreateImage(c);
    EXPECT_TRUE(CGImageWritePNG(picture, folder + "/aerodata-obstacle-symbols.png"));
    CGImageRelease(picture);
    // Every picture left its mark in its cell on both backgrounds.
    const PixelProbe p = sheet.pixels();
    for (int i = 0; i < 2 * ObstaclesSymbols::kImageCount; ++i) {
        const int index = i % ObstaclesSymbols::kImageCount, half = i / ObstaclesSymbols::kImageCount;
        const int x = (index % columns) * cell, y = (half * rows / 2 + index / columns) * cell;
        EXPECT_GT(p.count(x, y, x + cell, y + cell, [](Rgba q) { return q.r > 245 && q.g > 245 && q.b > 245; }), 20)
            << names[index];
    }
}

}  // namespace
