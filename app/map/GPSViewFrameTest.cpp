// Whole map frames through the layer compositor: the map view over a map
// manager with a test package, its tiles made on the tile queue. The frames
// go to the build folder's "snapshots" for a person to look at.
#include "app/map/GPSView.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/map/MapManager.h"
#include "app/map/MapSourceTestSupport.h"
#include "app/map/MapTileLoader.h"
#include "app/map/MapViewTestSupport.h"
#include "pelindor/maprender/MapPackageTestSupport.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/testing/TemporaryFolder.h"
#include "platform/testing/TestBitmap.h"
#include "platform/ui/UIViewSnapshot.h"

namespace {

// The tile of level 4 (a quarter degree) from 8 E, 46 N, one colour per
// quadrant.
constexpr Rgba kNorthWest {200, 30, 30, 255}, kNorthEast {30, 160, 40, 255}, kSouthWest {30, 60, 200, 255},
    kSouthEast {230, 200, 20, 255};

// The middle of each quadrant of the test tile (8 to 8.25 E, 46 to 46.25 N) and its colour.
struct QuadrantSample {
    double longitude, latitude;
    Rgba colour;
};
constexpr QuadrantSample kQuadrantSamples[] = {
    {8.0625, 46.1875, kNorthWest},
    {8.1875, 46.1875, kNorthEast},
    {8.0625, 46.0625, kSouthWest},
    {8.1875, 46.0625, kSouthEast},
};

Rgba quadrant(int x, int y)
{
    if (y < 256)
        return x < 256 ? kNorthWest : kNorthEast;
    return x < 256 ? kSouthWest : kSouthEast;
}

class GPSViewFrameTest : public MapViewTest {
protected:
    GPSViewFrameTest()
    {
        MapTileLoader::install();
        // Transparent blank tiles: the placeholder shows where no map is.
        setBackgroundSetting(2);
        std::filesystem::create_directories(folders.packages);
        TestMapPackageWriter().write(folders.packages + "/quadrants.hpk",
                                     mapPackageHeader(7, 45, 9, 47, {4}, "Quadrants"),
                                     {{"/8/46/4_8.0000_46.0000.png", pngOf(512, 512, quadrant)}},
                                     TestPackageIndex::binary);
        Ref<NSMutableArray> enabled = NSMutableArray::arrayWithCapacity(1);
        enabled->addObject(NSString::stringWithUTF8String("Quadrants"));
        NSUserDefaults::standardUserDefaults()->setObject(enabled, NSString::stringWithUTF8String("maps_enabled"));
        maps.scanForAddonMaps();
        drain();
        framed = makeRef<GPSView>(CGRectMake(0, 0, 768, 1024), manager(), &maps);
        framed->layoutSubviews();
        std::filesystem::create_directories(PELINDOR_SNAPSHOT_DIR);
    }
    ~GPSViewFrameTest() override
    {
        framed = nullptr;
        maps._flushCachedTiles();
        drain();
        MapTile::setDefaultBackgroundColor(nullptr);
    }
    // Every tile job done and every picture handed to its layer.
    static void drain()
    {
        MapTile::tilesOperationQueue()->waitUntilAllOperationsAreFinished();
        while (NSRunLoop::mainRunLoop()->runOnce()) {
        }
    }
    // The frame as a person sees it, written for them to look at: laid out,
    // then a position and a course update as the sensor hub posts them.
    std::unique_ptr<TestBitmap> frame(const std::string& name)
    {
        framed->layoutIfNeeded();
        framed->updateDisplay(nullptr);
        framed->updateCourse(nullptr);
        drain();
        const std::string path = std::string(PELINDOR_SNAPSHOT_DIR) + "/map-" + name + ".png";
        EXPECT_TRUE(UIViewSnapshot::writePNG(framed.get(), path, 1));
        return TestBitmap::readPNG(path);
    }
    // The view point of a position in a north-up frame centred on (lon, lat).
    static CGPoint pointOf(double longitude, double latitude, double centreLongitude, double centreLatitude,
                           double scale)
    {
        const double perDegree = scale * 60, cosLatitude = std::cos(centreLatitude * M_PI / 180);
        return CGPointMake(384 + perDegree * cosLatitude * (longitude - centreLongitude),
                           512 + perDegree * (centreLatitude - latitude));
    }
    static bool isPlaceholder(Rgba p) { return p.r == p.g && p.g == p.b && p.r > 150; }

    TemporaryFolder root {"map-frames"};
    MapManager::Folders folders {root.path() + "/map", root.path() + "/addon_maps", root.path() + "/MapPackages"};
    MapManager maps {folders};
    Ref<GPSView> framed;
};

TEST_F(GPSViewFrameTest, ATileShowsItsQuadrantsWhereItLiesAndThePlaceholderElsewhere)
{
    // The tile's north-east corner at the centre: it fills the lower left.
    const double scale = 25;
    framed->setCurrentScale(scale);
    fly({.latitude = 46.25, .longitude = 8.25});
    auto picture = frame("quadrants-north-up");
    ASSERT_TRUE(picture);
    ASSERT_EQ(maps.zoomMode(), 4);
    const PixelProbe pixels = picture->pixels();
    for (const QuadrantSample& s : kQuadrantSamples) {
        const CGPoint p = pointOf(s.longitude, s.latitude, 8.25, 46.25, scale);
        EXPECT_EQ(pixels.at(int(p.x), int(p.y)), s.colour) << s.longitude << " " << s.latitude;
    }
    // North and east of the tile no map has data.
    for (const CGPoint p : {pointOf(8.4, 46.4, 8.25, 46.25, scale), pointOf(8.1, 46.4, 8.25, 46.25, scale),
                            pointOf(8.4, 46.1, 8.25, 46.25, scale)})
        EXPECT_TRUE(isPlaceholder(pixels.at(int(p.x), int(p.y)))) << p.x << " " << p.y << " "
                                                                  << pixels.at(int(p.x), int(p.y));
}

TEST_F(GPSViewFrameTest, TrackUpTurnsTheTilesAboutTheCentre)
{
    const double scale = 25;
    framed->setCurrentScale(scale);
    framed->setRotable(true);
    // Flying east: east is up, so the tile south-west of the centre shows
    // up-left, its south-east quadrant nearest the top.
    fly({.latitude = 46.25, .longitude = 8.25, .course = 90, .speed = 50});
    auto picture = frame("quadrants-track-up");
    ASSERT_TRUE(picture);
    const PixelProbe pixels = picture->pixels();
    const double perDegree = scale * 60, cosLatitude = std::cos(46.25 * M_PI / 180);
    // Turned by 90 degrees: a point east of the centre is above it, north of
    // it to its left.
    const auto turned = [&](double longitude, double latitude) {
        const double east = perDegree * cosLatitude * (longitude - 8.25), north = perDegree * (latitude - 46.25);
        return CGPointMake(384 - north, 512 - east);
    };
    for (const QuadrantSample& s : kQuadrantSamples) {
        const CGPoint p = turned(s.longitude, s.latitude);
        EXPECT_EQ(pixels.at(int(p.x), int(p.y)), s.colour) << s.longitude << " " << s.latitude;
    }
    const CGPoint beyond = turned(8.4, 46.4);
    EXPECT_TRUE(isPlaceholder(pixels.at(int(beyond.x), int(beyond.y))));
}

}  // namespace
