/*
 * Draws airspaces into bitmaps through a real cache, drawer and grid, and checks paths, pixels,
 * notifications and behaviour under a drawing worker. Each test gets a temporary device, so
 * settings written by one do not reach the next. The usual way is to build items in pixel
 * positions of a test cell, draw them with drawInCell and probe the picture for band colours.
 * Settings must be in place before the cache and drawer are built, and running renders must end
 * before those are taken down.
 */
#include "pelindor/maprender/AirspacesManagerGeoGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "pelindor/aerodata/AirspaceClassFilter.h"
#include "pelindor/aerodata/AirspacesCache.h"
#include "pelindor/aerodata/BasePolygon.h"
#include "pelindor/maprender/AirspaceDrawingTestSupport.h"
#include "pelindor/maprender/AirspacesLabelsRasterFactory.h"
#include "pelindor/maprender/AirspacesStyle.h"
#include "pelindor/maprender/GeoGridTestSupport.h"
#include "pelindor/maprender/MapRenderTestSupport.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/testing/BuildFolders.h"
#include "qlx/core/BaseRef.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/draw/BaseStyle.h"
#include "qlx/eventloop/BaseEventLoop.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/testing/BaseStringText.h"
#include "tools/airspaces/SyntheticAirspaces.h"

namespace {

constexpr double kWest = 6.0, kSouth = 49.5;
constexpr double kCellScale = 20;  // points per minute of arc
constexpr int kCellPixels = 256;

// Packs records in the same binary form the drawer decodes, so tests pass through the real
// decoder.
BaseBuffer* recordsBuffer(const std::vector<ZoneDrawingRecord>& records)
{
    const std::string bytes = ZoneDrawingRecords::encode(records);
    auto* buffer = new (0) BaseBuffer();
    buffer->appendBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return buffer;
}

void setSetting(const char* key, int value)
{
    BaseUserDefaults::standardUserDefaults(1)->setIntegerForKey(value, baseString(key));
}

// A drawer with its own cache over the test's settings, and a grid whose
// cells it draws.
class AirspacesDrawingTest : public ::testing::Test {
protected:
    // Asks for the main loop on the test's own thread before a fixture starts any render, so a
    // worker of this suite is not the first to need it.
    static void SetUpTestSuite() { BaseEventLoop::mainLoop(); }

    // Fixes every setting the drawing depends on first, then builds from the bottom up: the drawer
    // takes the cache, the grid takes the drawer. Bits 17 and 20 let the restricted and CTR
    // classes through, and labels stay off.
    AirspacesDrawingTest()
    {
        setSetting("airspaces", 0);
        setSetting("airspaceShading", 0);
        setSetting("zonesFilteredMask", static_cast<int>(AirspaceClassFilter::kDefaultMask | (1u << 17) | (1u << 20)));
        cache = adoptRef(new AirspacesCache(true, true, 0));
        drawer = adoptRef(new AirspacesManagerGeoGrid(cache.get()));
        grid = adoptRef(new GeoGridManager(sources.get(), drawer.get()));
    }
    // The grid is emptied and its renders awaited first, because a worker may still be using the
    // drawer and the cache. Only then are the observers removed, and after that the members are
    // released.
    ~AirspacesDrawingTest() override
    {
        grid->clearAll();
        waitForRenders(grid.get());
        drawer->stopObservingSettings();
        cache->stopObservingSettings();
    }

    // The longitude and latitude of a pixel of the test cell.
    double lonAt(double x) const { return kWest + x / kCellPixels * cellWidth(); }
    // Pixel rows count up from the south edge: row 0 is latitude 49.5 and row 128 is half a cell
    // higher, about 49.607.
    double latAt(double y) const { return kSouth + y / kCellPixels * cellHeight(); }
    // 256 pixels at 20 per minute are 12.8 minutes, or about 0.2133 degrees.
    static double cellHeight() { return kCellPixels / kCellScale / 60; }
    // The cell spans as many degrees across as up, which keeps lonAt and latAt alike and the
    // shapes simple to place.
    static double cellWidth() { return cellHeight(); }

    // Makes a new cell with each call, under the same key. Scale, geographic box and pixel box are
    // set to agree with one another: the first sizes radii, the others place points and set the
    // clip.
    GeoGridCell* cell()
    {
        GeoGridCell* made = BaseObject::autorelease(grid->createCell(baseString("cell")));
        made->setScale(kCellScale);
        made->setGeoRect({kWest, kSouth, cellWidth(), cellHeight()});
        made->setPixelRect(0, 0, kCellPixels, kCellPixels);
        return made;
    }
    // Draws the items into a fresh picture of the cell.
    void draw(DrawingImage& image, BaseArray* items)
    {
        // The cell is drawn directly on this thread with no operation, so the drawing cannot be
        // cancelled and is complete when the call returns.
        GeoGridCell* target = cell();
        target->setAirspaces(items);
        drawer->drawInCell(target, image.context(), nullptr);
    }
    // A square airspace between two pixel columns and rows of the cell.
    BaseDictionary* square(const char* id, int zoneClass, double x0, double y0, double x1, double y1)
    {
        return airspaceItem(id, zoneClass, squareRecords(x0, y0, x1, y1));
    }
    std::vector<ZoneDrawingRecord> squareRecords(double x0, double y0, double x1, double y1) const
    {
        // Starts at the corner (x0, y0) and has three line-tos; the fourth side comes from the
        // closing of the path.
        return {ZoneDrawingRecord::moveTo(lonAt(x0), latAt(y0)), ZoneDrawingRecord::lineTo(lonAt(x1), latAt(y0)),
                ZoneDrawingRecord::lineTo(lonAt(x1), latAt(y1)), ZoneDrawingRecord::lineTo(lonAt(x0), latAt(y1))};
    }

    // Members go in reverse order: the grid first, then the drawer, the cache and the sources they
    // work on, and the device with its settings last.
    TemporaryDevice device;
    BaseAutoreleasePool pool;
    BundledImages images;
    BaseRef<FakeGeoGridSources> sources = adoptRef(new FakeGeoGridSources());
    BaseRef<AirspacesCache> cache;
    BaseRef<AirspacesManagerGeoGrid> drawer;
    BaseRef<GeoGridManager> grid;
};

// Compares the channels with each other instead of with fixed values, so translucent ink passes
// too. With red and green at 50, blue must be above 120.
bool blueBand(Rgba p) { return p.a > 40 && p.b > 2 * p.r + 20 && p.b > 2 * p.g + 20; }
// Green is not looked at, so orange or yellow ink would pass as well; the tests use it where the
// other inks nearby are blue.
bool redInk(Rgba p) { return p.a > 40 && p.r > 2 * p.b + 20; }

TEST_F(AirspacesDrawingTest, PathsFollowTheRecords)
{
    // The base projection: 60 points per minute of arc at the equator.
    drawer->setProjection(0, 0, 0, 0, 60);
    // 60 points per minute times 60 minutes.
    const double pointsPerDegree = 3600;

    // One circle of 1852 m: 60 points around its centre.
    BaseDrawPath* circle = drawer->pathForZone(recordsBuffer({ZoneDrawingRecord::circle(0.1, 0.2, 1852)}));
    // The centre lies at (360, 720), so the box must start near (300, 660) and be 120 wide and
    // high.
    const BaseRect box = circle->boundingBox();
    EXPECT_NEAR(box.x, 0.1 * pointsPerDegree - 60, 0.05);
    EXPECT_NEAR(box.y, 0.2 * pointsPerDegree - 60, 0.05);
    EXPECT_NEAR(box.width, 120, 0.05);
    EXPECT_NEAR(box.height, 120, 0.05);

    // Arcs from north to east: clockwise the quarter through north-east,
    // the other way the three quarters through south and west.
    const double r = 1852.0 * 60 / 1852, d = 0.6 * r;
    // r is 60 and d is 36. The closed arc is bounded by the chord from (0, 60) to (60, 0), and
    // (36, 36) lies beyond it, as 36 + 36 is over 60, but about 50.9 from the centre and so within
    // the circle. The clockwise piece therefore holds (36, 36), and the other piece holds (-36,
    // -36).
    for (bool clockwise : {true, false}) {
        BaseDrawPath* arc = drawer->pathForZone(recordsBuffer({ZoneDrawingRecord::arc(0, 0, 0, 90, 1852, clockwise)}));
        EXPECT_EQ(arc->containsPoint(d, d), clockwise) << clockwise;
        EXPECT_EQ(arc->containsPoint(-d, -d), !clockwise) << clockwise;
    }

    // A move-to and four line-tos: a closed outline; its polygon holds the
    // line-to points and the first of them again.
    const std::vector<ZoneDrawingRecord> square = {
        ZoneDrawingRecord::moveTo(0, 0), ZoneDrawingRecord::lineTo(0.01, 0), ZoneDrawingRecord::lineTo(0.01, 0.01),
        ZoneDrawingRecord::lineTo(0, 0.01), ZoneDrawingRecord::lineTo(0, 0.005)};
    // The square's side is 0.01 * 3600 = 36 points, so (18, 18) is its middle and (40, 18) is 4
    // points outside.
    BaseDrawPath* outline = drawer->pathForZone(recordsBuffer(square));
    EXPECT_TRUE(outline->containsPoint(18, 18));
    EXPECT_FALSE(outline->containsPoint(40, 18));
    BasePolygon* polygon = AirspacesManager::polygonForZone(recordsBuffer(square));
    // Four line-tos and the closing point make five; the move-to at (0, 0) is not among them.
    ASSERT_EQ(polygon->pointCount(), 5);
    EXPECT_DOUBLE_EQ(polygon->xAt(0), 0.01);
    EXPECT_DOUBLE_EQ(polygon->yAt(3), 0.005);
    // The closing point repeats the first line-to, (0.01, 0), not the move-to.
    EXPECT_DOUBLE_EQ(polygon->xAt(4), 0.01);
    EXPECT_DOUBLE_EQ(polygon->yAt(4), 0);
}

TEST_F(AirspacesDrawingTest, CutAndNonFiniteRecordsAddNothing)
{
    drawer->setProjection(0, 0, 0, 0, 60);
    const std::vector<ZoneDrawingRecord> square = {
        ZoneDrawingRecord::moveTo(0, 0), ZoneDrawingRecord::lineTo(0.01, 0), ZoneDrawingRecord::lineTo(0.01, 0.01),
        ZoneDrawingRecord::lineTo(0, 0.01)};
    std::string bytes = ZoneDrawingRecords::encode(square);
    // The last record one byte short: the outline is the triangle before it.
    bytes.pop_back();
    // The decoder yields the whole records in front of the cut one, so the good part of a damaged
    // outline is still drawn.
    auto* cut = BaseObject::autorelease(new BaseBuffer());
    cut->appendBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
    BaseDrawPath* triangle = drawer->pathForZone(cut);
    // The corners left are (0, 0), (36, 0) and (36, 36). (30, 5) is below the diagonal and inside;
    // (5, 30) would need the lost fourth corner.
    EXPECT_TRUE(triangle->containsPoint(30, 5));
    EXPECT_FALSE(triangle->containsPoint(5, 30));

    const float nan = std::nanf(""), infinity = INFINITY;
    // The first four have a bad bearing or radius and a good centre, so the checks per record type
    // must catch them. The last has a bad centre and is dropped before its type is looked at.
    for (const ZoneDrawingRecord& record :
         {ZoneDrawingRecord::arc(0, 0, nan, 90, 1852, true), ZoneDrawingRecord::arc(0, 0, 0, infinity, 1852, false),
          ZoneDrawingRecord::arc(0, 0, 0, 90, nan, true), ZoneDrawingRecord::circle(0, 0, infinity),
          ZoneDrawingRecord::circle(nan, 0, 1852)}) {
        // With its one record dropped the path is just closed while empty, which must also be
        // harmless to query.
        BaseDrawPath* path = drawer->pathForZone(recordsBuffer({record}));
        EXPECT_FALSE(path->containsPoint(1, 1));
        EXPECT_FALSE(path->containsPoint(-1, -1));
    }
}

TEST_F(AirspacesDrawingTest, AnAirspaceWithinTheMarginReachesIntoTheCell)
{
    // One gap on each side of the clip margin of 10 points: 5 is within it and 15 beyond.
    const struct {
        double gap;
        bool drawn;
    } cases[] = {{5, true}, {15, false}};
    for (const auto& c : cases) {
        // Class D, its outline `gap` points west of the cell, drawn into a
        // picture that shows 50 points around the cell.
        DrawingImage image(kCellPixels + 100, kCellPixels + 100);
        // Moves the cell's origin to (50, 50) in the picture, so ink left of the cell, which a
        // plain cell picture would cut off, can be seen.
        CGContextTranslateCTM(image.context(), 50, 50);
        draw(image, arrayOf({square(c.gap < 10 ? "near" : "far", 4, -200, 50, -c.gap, 200)}));
        // Counts in the 50 columns west of the cell. The near square's east edge is at -5, which
        // is column 45 here.
        const int banded = image.pixels().count(0, 0, 50, kCellPixels + 100, blueBand);
        EXPECT_EQ(banded > 0, c.drawn) << c.gap << " " << banded;
        // The band lies on the inner side of the outline, so even the near airspace puts no ink in
        // the cell's own columns or to the east of them.
        EXPECT_EQ(image.pixels().coveredIn(50, 0, kCellPixels + 100, kCellPixels + 100), 0);
    }
}

// A CTR circle, a class-D polygon and a restricted area, each where its band
// and outline must be and nowhere else; with its class filtered out (the
// cache's side) or the drawing off, the cell is unchanged there.
TEST_F(AirspacesDrawingTest, CellsShowTheBandsOfTheirAirspaces)
{
    // 1852 / 20 is 92.6 m per pixel, so the circle's 50 pixels are a radius of 4630 m.
    const double metresPerPixel = 1852.0 / kCellScale;
    BaseDictionary* ctr = airspaceItem("ctr", 20, {ZoneDrawingRecord::circle(lonAt(64), latAt(192), 50 * metresPerPixel)});
    BaseDictionary* classD = square("d", 4, 140, 140, 240, 240);
    BaseDictionary* restricted = square("r", 17, 20, 10, 120, 110);
    struct Probe {
        const char* what;
        int x, y;
        bool (*ink)(Rgba);
        bool expected;
    };
    // Each airspace is probed in its band, at its centre and outside. The CTR ring is at column 64
    // + 50 = 114, so 108 is 6 pixels inside it and 124 is 10 outside; the D probe at 146 is 6
    // pixels inside the west edge at 140.
    const Probe probes[] = {
        {"CTR band inside its circle", 64 + 44, 192, blueBand, true},
        {"CTR centre", 64, 192, blueBand, false},
        {"CTR outside", 64 + 60, 192, blueBand, false},
        {"D band inside the west edge", 146, 190, blueBand, true},
        {"D centre", 190, 190, blueBand, false},
        {"D outside", 130, 190, blueBand, false},
        {"R band inside the south edge", 70, 14, redInk, true},
        {"R centre", 70, 60, redInk, false},
        {"R outside", 70, 4, redInk, false},
    };
    DrawingImage drawn(kCellPixels, kCellPixels);
    draw(drawn, arrayOf({ctr, classD, restricted}));
    for (const Probe& probe : probes) {
        // A few pixels around the probe: a dash or a pattern gap may miss one.
        bool found = false;
        // One hit among the 25 pixels is enough where ink is expected, and where it is not, all 25
        // must be free of it. That is why the outside probes keep well clear of the outlines.
        for (int dx = -2; dx <= 2; ++dx)
            for (int dy = -2; dy <= 2; ++dy)
                found = found || probe.ink(pixelUp(drawn, probe.x + dx, probe.y + dy));
        EXPECT_EQ(found, probe.expected) << probe.what;
    }

    // The restricted class filtered out by the settings: only the others.
    setSetting("zonesFilteredMask", static_cast<int>(AirspaceClassFilter::kDefaultMask & ~(1u << 17)));
    // The drawer paints whatever items the cell holds, so the test sorts them out itself with the
    // cache's mask, which has already followed the setting.
    BaseArray* shown = BaseObject::autorelease(new BaseArray());
    for (BaseDictionary* item : {ctr, classD, restricted})
        if (AirspaceClassFilter::classPasses(item->intForCStringKey("zone_class", 0), cache->classMask()))
            shown->addObject(item);
    DrawingImage filtered(kCellPixels, kCellPixels);
    draw(filtered, shown);
    // The bitmap's rows run from the top: rows 136 to 250 are heights 119 down to 5, around the
    // restricted square's 10 to 110. Columns stop at 130, before the class D square at 140.
    EXPECT_EQ(filtered.pixels().coveredIn(0, kCellPixels - 120, 130, kCellPixels - 5), 0)
        << "the restricted area's place stays empty";
    // Shows that the second picture was drawn at all, so the empty place above means something.
    EXPECT_TRUE(blueBand(pixelUp(filtered, 146, 190)));

    // Below the grid's scale for airspaces the cell draws none.
    GeoGridCell* far = cell();
    far->setScale(1.0);
    far->setAirspaces(arrayOf({ctr, classD, restricted}));
    DrawingImage zoomedOut(kCellPixels, kCellPixels);
    // Goes through the cell's drawItems, because the scale limit is the grid's side; drawInCell
    // has no such check.
    far->drawItems(zoomedOut.context(), nullptr);
    EXPECT_EQ(zoomedOut.pixels().coveredIn(0, 0, kCellPixels, kCellPixels), 0);
}

TEST_F(AirspacesDrawingTest, ClassesWithoutStyleAreSkippedAndTheSharedBandIsLeftAsItIs)
{
    // The four squares cover the same place, so an empty picture clears all of these class numbers
    // together, the negative one included.
    DrawingImage image(kCellPixels, kCellPixels);
    draw(image, arrayOf({square("x", 9, 20, 20, 200, 200), square("y", 29, 20, 20, 200, 200),
                         square("z", 40, 20, 20, 200, 200), square("w", -3, 20, 20, 200, 200)}));
    EXPECT_EQ(image.pixels().coveredIn(0, 0, kCellPixels, kCellPixels), 0);

    // Fetched before the drawing, so that the same object can be examined after it.
    BaseStyle* shared = drawer->style()->shadingStyleFor(4, 0);
    DrawingImage drawn(kCellPixels, kCellPixels);
    draw(drawn, arrayOf({square("d", 4, 20, 20, 200, 200)}));
    // Makes sure the band was really painted; otherwise the untouched shared style below would
    // prove nothing.
    EXPECT_GT(drawn.pixels().count(0, 0, kCellPixels, kCellPixels, blueBand), 0);
    EXPECT_EQ(shared->noAntialias(), 0) << "the vertical profile draws with the same band";
    // The same pointer as before: the drawer's altered copy did not take the shared style's place.
    EXPECT_EQ(drawer->style()->shadingStyleFor(4, 0), shared);
}

TEST_F(AirspacesDrawingTest, LabelsAreAskedForWhileOnAndMadeOnce)
{
    // Counts posts sent by this drawer; the counter for finished cards takes any sender, as none
    // is named.
    PostCounter requests("MAKE_AIRSPACE_LABEL", drawer.get());
    PostCounter made("LABELS_CACHE_DID_UPDATE_NOTIFICATION");
    BaseArray* items = arrayOf({square("d", 4, 20, 20, 200, 200), square("r", 17, 30, 30, 100, 100)});
    DrawingImage off(kCellPixels, kCellPixels);
    draw(off, items);
    // With labels off, drawing asks for nothing, and the label list is empty too.
    EXPECT_EQ(requests.posts, 0);
    EXPECT_EQ(drawer->labelRasters()->count(), 0u);

    setSetting("zonesFilteredMask", static_cast<int>(AirspaceClassFilter::kDefaultMask | AirspaceClassFilter::kLabelsBit));
    // The second pass asks again for both airspaces, so requests go from 2 to 4, but the cards
    // come from the cache and their count stays at 2.
    for (int pass = 0; pass < 2; ++pass) {
        DrawingImage on(kCellPixels, kCellPixels);
        draw(on, items);
        // On this (main) thread the requests are delivered at once.
        EXPECT_EQ(requests.posts, 2 * (pass + 1));
        EXPECT_EQ(made.posts, 2) << "each card is made once";
    }
    // Cards are kept under the airspace's id.
    EXPECT_NE(drawer->labelRasterCache()->cachedRaster(baseString("d")), nullptr);
    EXPECT_EQ(drawer->labelRasterCache()->rasterCount(), 2u);
}

// Lets the grid's renders overlap with changes of design, shading and labels on this thread. Its
// main worth is that it ends without a crash or a deadlock; the last check confirms that the
// styles followed the settings.
TEST_F(AirspacesDrawingTest, TheWorkerDrawsWhileStylesAndSettingsChange)
{
    BaseArray* items = demoRegionAirspaces();
    // Guards against an empty region, with which the rounds would draw nothing and pass.
    ASSERT_GT(items->count(), 10u);
    sources->setAirspaces(items);
    const SyntheticAirspaces::Region r = SyntheticAirspaces::kRegion;
    const double middleLon = (r.west + r.east) / 2, middleLat = (r.south + r.north) / 2;
    for (int round = 0; round < 12; ++round) {
        // The scale switches between 30 and 31, so no round repeats the view of the one before
        // while the settings change beneath it.
        grid->updateVisibleArea(middleLon, middleLat, 30.0 + round % 2, 600, 400, false);
        setSetting("airspaces", round % 3);
        setSetting("airspaceShading", round % 2);
        setSetting("zonesFilteredMask", static_cast<int>(AirspaceClassFilter::kDefaultMask
                                                         | (round % 4 == 0 ? AirspaceClassFilter::kLabelsBit : 0)));
        // Delivers here, on the main thread, the label requests that renders have posted in the
        // meantime.
        BaseEventLoop::mainLoop()->runOnce();
    }
    waitForRenders(grid.get());
    // One more turn for what the last renders posted after the loop's final one.
    BaseEventLoop::mainLoop()->runOnce();
    // The last round is 11, and 11 % 3 is 2.
    EXPECT_EQ(drawer->style()->design(), 2);
}

// The demo region's airspaces over a land-coloured ground, in each design:
// a person looks at them.
TEST_F(AirspacesDrawingTest, DemoRegionSnapshots)
{
    BaseArray* items = demoRegionAirspaces();
    // The region with a margin, in a square picture: a degree of longitude
    // is narrower than one of latitude by the cosine of the latitude.
    const SyntheticAirspaces::Region r = SyntheticAirspaces::kRegion;
    // The margin of 0.05 degrees keeps outlines at the region's edge, with their bands, inside the
    // picture.
    const double margin = 0.05, west = r.west - margin, south = r.south - margin;
    // Degrees of longitude that are as long as one degree of latitude at the region's middle; at
    // latitude 60 it would be 2.
    const double widening = 1 / std::cos((r.south + r.north) / 2 * M_PI / 180);
    // The side of the square in degrees of latitude: the larger of the region's height and its
    // width converted to the same measure, plus a margin at both ends.
    const double span = std::max(r.north - r.south, (r.east - r.west) / widening) + 2 * margin;
    const int size = 768;
    for (int design : {0, 1, 2}) {
        setSetting("airspaces", design);
        GeoGridCell* region = cell();
        // The span times 60 is in minutes, so a span of 1.28 degrees would give 768 / 76.8 = 10
        // points per minute. It must match the boxes below, or circles would not fit the polygons.
        region->setScale(size / (span * 60));
        // The width is widened back into degrees of longitude, so that the square picture shows
        // equal distances both ways.
        region->setGeoRect({west, south, span * widening, span});
        region->setPixelRect(0, 0, size, size);
        region->setAirspaces(items);
        BaseImage* picture = BaseObject::autorelease(new BaseImage());
        ASSERT_TRUE(picture->createContext(size, size));
        // The ground is painted first, since the drawer adds its ink over what the context already
        // holds.
        CGContextSetRGBFillColor(picture->context(), 0.93, 0.91, 0.84, 1);
        CGContextFillRect(picture->context(), CGRectMake(0, 0, size, size));
        drawer->drawInCell(region, picture->context(), nullptr);
        // One file per design, named by its number, so the three can be laid side by side.
        const std::string file = BuildFolders::snapshots() + "/airspaces-design-" + std::to_string(design) + ".png";
        EXPECT_TRUE(CGImageWritePNG(picture->cgImage(), file));
    }
}

}  // namespace
