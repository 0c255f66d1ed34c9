#include "app/map/MapTile.h"

#include "app/testing/SnapshotFolder.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/testing/CapturingDiagnostics.h"
#include "platform/testing/TestBitmap.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIGraphics.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewSnapshot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr Rgba kLand{120, 150, 70, 255};

// A 96 × 120 tile whose land is an ellipse filling it; the corners are
// transparent, as where a tile's map has no data.
Ref<UIImage> tileWithTransparentCorners()
{
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(96, 120), false, 1);
    UIColor::colorWithRed(kLand.r / 255.0, kLand.g / 255.0, kLand.b / 255.0, 1)->setFill();
    CGContextFillEllipseInRect(UIGraphicsGetCurrentContext(), CGRectMake(0, 0, 96, 120));
    Ref<UIImage> tile = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return tile;
}

TEST(MapTileTest, PlaceHolderColorIsOnePatternOfThePlaceholderPicture)
{
    Ref<UIColor> colour = MapTile::placeHolderColor();
    ASSERT_TRUE(colour);
    EXPECT_EQ(MapTile::placeHolderColor().get(), colour.get());
    ASSERT_NE(colour->patternImage(), nullptr) << colour->description();
    EXPECT_EQ(colour->patternImage()->name(), "placeholder_pattern.png");
    EXPECT_EQ(colour->patternImage()->size().width, 32);
    EXPECT_EQ(colour->patternImage()->size().height, 32);
}

// The map view's placeholder behind a tile that covers the right part of it:
// the checker shows on the left and through the tile's transparent corners,
// repeated from the view's corner at the picture's period.
TEST(MapTileTest, PlaceHolderShowsThroughTransparentTiles)
{
    const std::unique_ptr<TestBitmap> picture =
        TestBitmap::readPNG(NSBundle::mainBundle()->resourcePath()->text() + "/placeholder_pattern.png");
    ASSERT_TRUE(picture);
    const PixelProbe cell = picture->pixels();
    ASSERT_EQ(cell.width(), 32);
    // The picture is a checker of two greys in 16-point squares.
    const Rgba light = cell.at(0, 0), dark = cell.at(16, 0);
    EXPECT_NE(light, dark);
    EXPECT_EQ(cell.at(16, 16), light);
    EXPECT_EQ(cell.at(0, 16), dark);

    auto map = makeRef<UIView>(CGRectMake(0, 0, 200, 120));
    map->setBackgroundColor(MapTile::placeHolderColor());
    const CGRect tileFrame = CGRectMake(100, 0, 96, 120);
    auto tile = makeRef<UIImageView>(tileWithTransparentCorners());
    tile->setFrame(tileFrame);
    map->addSubview(tile);

    EXPECT_TRUE(SnapshotFolder::write(map.get(), "map-placeholder.png", 2));

    Ref<UIImage> shot = UIViewSnapshot::imageOfView(map.get(), 1);
    ASSERT_TRUE(shot);
    const TestBitmap bitmap(shot->CGImage());
    const PixelProbe pixels = bitmap.pixels();
    int landSeen = 0, throughTile = 0;
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x) {
            // Inside the tile, by the ellipse's equation; the rim blends and is left out.
            const double u = (x + 0.5 - tileFrame.origin.x - 48) / 48, v = (y + 0.5 - 60) / 60;
            const bool inTile = CGRectContainsPoint(tileFrame, CGPointMake(x + 0.5, y + 0.5));
            const double rim = std::hypot(u, v);
            if (inTile && std::abs(rim - 1) < 0.05)
                continue;
            const bool land = inTile && rim < 1;
            const Rgba want = land ? kLand : cell.at(x % 32, y % 32);
            ASSERT_TRUE(nearly(pixels.at(x, y), want)) << "(" << x << ", " << y << ") " << pixels.at(x, y);
            landSeen += land ? 1 : 0;
            throughTile += inTile && !land ? 1 : 0;
        }
    EXPECT_GT(landSeen, 0);
    EXPECT_GT(throughTile, 0);
}

TEST(MapTileTest, PlaceHolderIsLightGreyWhenThePictureIsMissing)
{
    // The colour is made once a process, and other tests of this executable
    // ask for it too: the check runs in a fresh run of the executable.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            bool expected = false;
            {
                TemporaryDevice device;
                device.useOwnResources();
                CapturingDiagnostics diagnostics;
                Ref<UIColor> first = MapTile::placeHolderColor();
                Ref<UIColor> second = MapTile::placeHolderColor();
                const std::string reports = diagnostics.text(Diagnostics::Level::warning, "app.map");
                std::fprintf(stderr, "colour %s; reports: %s", first->description().c_str(), reports.c_str());
                expected = first == second && first->isEqual(UIColor::lightGrayColor().get()) &&
                           diagnostics.records().size() == 1 &&
                           reports.find("placeholder_pattern.png") != std::string::npos;
            }
            std::exit(expected ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

} // namespace
