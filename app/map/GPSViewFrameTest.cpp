// Whole map frames through the layer compositor: the map view over a map
// manager with a test package, its tiles made on the tile queue. The frames
// go to the build folder's "snapshots" for a person to look at.
#include "app/map/GPSView.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

#include "app/aerodata/WaypointVocabulary.h"
#include "app/map/GeoGridManagerCocoa.h"
#include "app/map/GeoGridOverlay.h"
#include "app/map/MapManager.h"
#include "app/map/MapOverlayTestSupport.h"
#include "app/map/MapSourceTestSupport.h"
#include "app/map/MapTileLoader.h"
#include "app/map/MapViewTestSupport.h"
#include "app/sensors/SensorsGeodesy.h"
#include "pelindor/maprender/GeoGridTestSupport.h"
#include "pelindor/maprender/MapPackageTestSupport.h"
#include "pelindor/maprender/MapRenderTestSupport.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/testing/TemporaryFolder.h"
#include "platform/testing/TestBitmap.h"
#include "tools/flight/FlightSimulator.h"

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
        return harness.snapshot("map-" + name + ".png", framed.get(), 1);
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

// The aircraft (an arrow in the default aircraft's red), its flown track,
// a target leg, the track vector with its time marks and the scale bar, in
// the composed frame, north-up and track-up.
TEST_F(GPSViewFrameTest, AircraftTrackLegMarksAndScaleBarShowWherePlaced)
{
    ArrowAircraft aircraft("Blue");
    framed->updatePlaneWidget();
    const double scale = 25, lat = 46.1, lon = 8.1;
    framed->setCurrentScale(scale);
    framed->setWidgetMask(2);
    framed->updateUnits();
    // A leg north of the aircraft, clear of its symbol, its target more than
    // ten miles away (nearer, the approach zoom would change the scale).
    fly({.latitude = lat + 2.0 / 60, .longitude = lon - 3.0 / 60});
    framed->setWaypoint(waypoint("TGT", lat + 12.0 / 60, lon + 2.0 / 60));
    fly({.latitude = lat, .longitude = lon, .course = 90, .speed = 20});
    framed->clearFlightPath();
    for (int i = 3; i >= 1; --i)
        framed->addFlightPathPoint({lat - 0.02 * i, lon});

    // The aircraft's blue, unlike the tile's blue quadrant.
    const auto blue = [](Rgba q) { return q.r < 15 && q.g > 40 && q.g < 90 && q.b > 100 && q.b < 160; };
    const auto magenta = [](Rgba q) { return q.r > 200 && q.g < 60 && q.b > 200; };
    const auto mark = [](Rgba q) { return nearly(q, Rgba {217, 102, 0, 255}, 12); };
    const auto track = [](Rgba q) { return q.g < 40 && std::abs(q.r - q.b) < 25 && q.r > 60; };
    const auto scaleTick = [](Rgba q) { return q.r > 200 && q.g > 200 && q.b > 200; };
    // The vector's ten minutes: 12 km at 25 points a mile.
    const double ten = 12000 / 1852.0 * scale;

    struct View {
        const char* name;
        bool trackUp;
    };
    for (const View& v : {View {"overlay-north-up", false}, View {"overlay-track-up", true}}) {
        SCOPED_TRACE(v.name);
        framed->setRotable(v.trackUp);
        auto picture = frame(v.name);
        ASSERT_TRUE(picture);
        const PixelProbe p = picture->pixels();
        // A position on screen: north-up, or turned so that east (the track) is up.
        const auto onScreen = [&](double longitude, double latitude) {
            const CGPoint n = pointOf(longitude, latitude, lon, lat, scale);
            return v.trackUp ? CGPointMake(384 + (n.y - 512), 512 - (n.x - 384)) : n;
        };
        // The arrow at the centre, nose along the track: the middle of its
        // colour lies towards its base, behind the nose.
        const CGPoint middle = centroidAround(p, 384, 512, 45, blue);
        if (v.trackUp) {
            EXPECT_GT(middle.y, 5);
            EXPECT_NEAR(middle.x, 0, 2);
        } else {
            EXPECT_LT(middle.x, -5);
            EXPECT_NEAR(middle.y, 0, 2);
        }
        // The flown track south of the aircraft.
        for (int i = 1; i <= 3; ++i) {
            const CGPoint t = onScreen(lon, lat - 0.02 * i);
            EXPECT_TRUE(track(p.at(int(t.x), int(t.y)))) << i << " " << p.at(int(t.x), int(t.y));
        }
        // The leg: magenta half-way from its origin to the target.
        const CGPoint leg = onScreen(lon - 0.5 / 60, lat + 7.0 / 60);
        EXPECT_GT(p.count(int(leg.x) - 4, int(leg.y) - 4, int(leg.x) + 5, int(leg.y) + 5, magenta), 0);
        // The marks ahead of the aircraft along the track, upright.
        for (const double fraction : {1.0, 0.5, 0.2}) {
            const double ahead = ten * fraction;
            const CGPoint m = v.trackUp ? CGPointMake(384, 512 - ahead) : CGPointMake(384 + ahead, 512);
            EXPECT_GT(p.count(int(m.x) - 2, int(m.y) - 9, int(m.x) + 3, int(m.y) - 5, mark), 0) << fraction;
        }
        // The scale bar at the top right, turned with neither mode.
        EXPECT_GT(p.count(768 - 231 + 44, 6, 768 - 231 + 47, 10, scaleTick), 0);
        EXPECT_GT(p.count(768 - 231 + 44 + 25, 6, 768 - 231 + 47 + 25, 10, scaleTick), 0);
        EXPECT_EQ(p.count(768 - 231 + 55, 8, 768 - 231 + 60, 10, scaleTick), 0);
    }
}

// The approach of the scripted loop flight, a few miles out with its target
// leg, leg label, track vector and the names of the aerodromes around.
TEST_F(GPSViewFrameTest, ApproachFrameShowsTheLegAndTheNamesAround)
{
    const FlightPlan plan = FlightPlan::demo();
    const std::vector<FlightSample> samples = FlightSimulator::fly(plan, 1.7813e9, 1.0);
    const auto milesOut = [&](const FlightSample& s) {
        return SensorsGeodesy::calcDistanceInMetersFromLon(s.longitude, s.latitude, plan.aerodrome.longitude,
                                                           plan.aerodrome.latitude) /
               1852;
    };
    // The last time the aircraft is 12 and then 4 miles out, coming in.
    std::size_t twelve = 0, four = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        if (milesOut(samples[i]) < 12 && milesOut(samples[i - 1]) >= 12)
            twelve = i;
        if (milesOut(samples[i]) < 4 && milesOut(samples[i - 1]) >= 4)
            four = i;
    }
    ASSERT_GT(four, twelve);
    ArrowAircraft aircraft("Blue");
    framed->updatePlaneWidget();
    framed->updateUnits();
    auto rasters = makeRef<FontLabelRasters>();
    framed->setLabelRasters(rasters);
    framed->setWidgetMask(1 | 2 | 4);
    framed->setCurrentScale(35);
    const FlightSample& from = samples[twelve];
    fly({.latitude = from.latitude, .longitude = from.longitude, .course = from.course, .speed = from.speed});
    Ref<NSMutableDictionary> field = NSMutableDictionary::dictionaryWithDictionary(
        waypoint(plan.aerodrome.identifier.c_str(), plan.aerodrome.latitude, plan.aerodrome.longitude).get());
    field->setObject(NSNumber::numberWithLongLong(5), NSString::stringWithUTF8String("weight"));
    framed->setWaypoint(field);
    // Its name, and two invented navaids either side of the approach.
    Ref<NSMutableArray> airfields = NSMutableArray::arrayWithCapacity(1), navaids = NSMutableArray::arrayWithCapacity(2);
    airfields->addObject(field);
    framed->setVisibleWaypoints(1, airfields);
    for (const auto& [id, north, east] : {std::tuple {"NIZ", 0.03, 0.05}, std::tuple {"VAL", -0.04, 0.09}}) {
        Ref<NSMutableDictionary> navaid = NSMutableDictionary::dictionaryWithDictionary(
            waypoint(id, plan.aerodrome.latitude + north, plan.aerodrome.longitude + east).get());
        navaid->setObject(NSNumber::numberWithLongLong(4), NSString::stringWithUTF8String("weight"));
        navaids->addObject(navaid);
    }
    framed->setVisibleWaypoints(12, navaids);
    const FlightSample& now = samples[four];
    fly({.latitude = now.latitude, .longitude = now.longitude, .course = now.course, .speed = now.speed});
    framed->setRotable(true);
    auto picture = frame("approach-labels");
    ASSERT_TRUE(picture);
    const PixelProbe p = picture->pixels();
    // Navaids (type 12) are drawn before aerodromes (type 1).
    EXPECT_EQ(rasters->names, (std::vector<std::string> {"NIZ", "VAL", plan.aerodrome.identifier}));
    ASSERT_EQ(rasters->legLabels.size(), 1u);
    EXPECT_GT(p.count(0, 0, 768, 1024, [](Rgba q) { return nearly(q, FontLabelRasters::kCard, 8); }), 200);
    // The aerodrome's name in the airfields' colour.
    UIColor* colour = WaypointVocabulary::colorsLUT()[1].get();
    ASSERT_NE(colour, nullptr);
    const Rgba ink {uint8_t(colour->red() * 255 + 0.5), uint8_t(colour->green() * 255 + 0.5),
                    uint8_t(colour->blue() * 255 + 0.5), 255};
    EXPECT_GT(p.count(0, 0, 768, 1024, [&](Rgba q) { return nearly(q, ink, 10); }), 20);
}

// A geo-grid installed into a map that has drawn already: the next position
// update lays out its cells, the one under the aircraft among them.
TEST_F(GPSViewFrameTest, TheFirstPositionUpdateAfterTheGridIsInstalledMakesItsCells)
{
    const double lat = 46.1, lon = 8.1;
    BundledImages images;
    auto* sources = new FakeGeoGridSources();
    auto* drawer = new BoxAirspacesDrawer(sources);
    {
        GeoGridOverlay grid(Ref<CALayer>(framed->overlayLayer()), 1, sources, drawer);
        maps.setOverlayGrid(&grid);
        framed->setCurrentScale(25);
        fly({.latitude = lat, .longitude = lon});
        framed->updateDisplay(nullptr);
        EXPECT_NE(grid.grid()->cellContaining(lat, lon), nullptr) << "no cell under the aircraft";
        EXPECT_FALSE(framed->overlayLayer()->sublayers().empty());
        maps.setOverlayGrid(nullptr);
    }
    drain();
    BaseObject::release(drawer);
    BaseObject::release(sources);
}

}  // namespace
