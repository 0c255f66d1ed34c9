#include "app/map/GeoGridCellCocoa.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "app/map/GeoGridLabelCocoa.h"
#include "app/map/GeoGridManagerCocoa.h"
#include "kit/ui/PLDLayer.h"
#include "pelindor/maprender/GeoGridTestSupport.h"
#include "pelindor/maprender/MapRenderTestSupport.h"
#include "pelindor/maprender/ToponymImage.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/testing/PixelProbe.h"
#include "platform/testing/TestBitmap.h"
#include "platform/ui/UIImage.h"
#include "qlx/draw/BaseImage.h"
#include "qlx/storage/StoragePaths.h"

namespace {

constexpr double kHalfWidth = 384;  // the tablet's 768 × 1024 points
constexpr double kHalfHeight = 512;
constexpr double kLongitude = 6.6;
constexpr double kLatitude = 46.5;

TEST(GeoGridCellCocoaTest, RunwayAnglesLieBetweenTenAnd190Degrees)
{
    struct Case {
        int orientation;
        double declination;
        float angle;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Case c : {Case {5, -2, 183}, Case {200, 3, 23}, Case {5, nan, 185}, Case {200, nan, 20},
                         Case {9, 0.9, 189}, Case {10, -0.9, 10}, Case {190, 0, 190}, Case {191, 0, 11},
                         Case {370, 0, 190}, Case {1, -12.5, 169}}) {
        SCOPED_TRACE(testing::Message() << c.orientation << " " << c.declination);
        EXPECT_EQ(GeoGridCellCocoa::runwayAngle(c.orientation, c.declination), c.angle);
    }
}

class GeoGridCocoaTest : public ::testing::Test {
protected:
    ~GeoGridCocoaTest() override
    {
        sources->openGate();
        grid->clearAll();
        waitForRenders(grid);
        drain();
        BaseObject::release(grid);
        BaseObject::release(drawer);
        BaseObject::release(sources);
    }

    void update(double longitude, double latitude, double scale)
    {
        grid->updateVisibleArea(longitude, latitude, scale, kHalfWidth, kHalfHeight, true);
    }

    // Lets the main run loop set the contents the worker published.
    static void drain()
    {
        while (NSRunLoop::mainRunLoop()->runOnce()) {
        }
    }

    std::vector<GeoGridCellCocoa*> cells()
    {
        std::vector<GeoGridCellCocoa*> found;
        for (BaseObject* key : BaseArray::Iterator(grid->cellKeys()))
            found.push_back(static_cast<GeoGridCellCocoa*>(grid->cellForKey(static_cast<BaseString*>(key))));
        return found;
    }

    static void expectFrameFollows(GeoGridCellCocoa* cell)
    {
        ASSERT_NE(cell->layer(), nullptr);
        const CGRect frame = cell->layer()->frame();
        const BaseRect pixel = cell->pixelRect();
        EXPECT_FLOAT_EQ(frame.origin.x, pixel.x);
        EXPECT_FLOAT_EQ(frame.origin.y, pixel.y);
        EXPECT_FLOAT_EQ(frame.size.width, pixel.width);
        EXPECT_FLOAT_EQ(frame.size.height, pixel.height);
    }

    BaseAutoreleasePool pool;
    BundledImages images;
    Ref<CALayer> parent = CALayer::layer();
    FakeGeoGridSources* sources = new FakeGeoGridSources();
    BoxAirspacesDrawer* drawer = new BoxAirspacesDrawer(sources);
    GeoGridManagerCocoa* grid = new GeoGridManagerCocoa(parent, 1.0, sources, drawer);
};

TEST_F(GeoGridCocoaTest, CellLayersFollowTheirPixelRectanglesAndLeaveWithTheirCells)
{
    update(kLongitude, kLatitude, 17.4);
    std::vector<GeoGridCellCocoa*> before = cells();
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(parent->sublayers().size(), before.size());
    for (GeoGridCellCocoa* cell : before) {
        expectFrameFollows(cell);
        EXPECT_EQ(cell->layer()->superlayer(), parent.get());
        EXPECT_EQ(cell->layer()->anchorPoint().x, 0);
        EXPECT_EQ(cell->layer()->actions(), PLDLayer::nullActions());
    }

    // A cell and a half east: kept cells move their layers, new ones join,
    // the west column leaves.
    std::vector<Ref<CALayer>> oldLayers;
    for (GeoGridCellCocoa* cell : before)
        oldLayers.emplace_back(cell->layer());
    update(kLongitude + 1.5 * 512 / 17.4 / 60, kLatitude, 17.4);
    const std::vector<GeoGridCellCocoa*> after = cells();
    EXPECT_EQ(parent->sublayers().size(), after.size());
    for (GeoGridCellCocoa* cell : after)
        expectFrameFollows(cell);
    int left = 0;
    for (const Ref<CALayer>& layer : oldLayers)
        left += layer->superlayer() ? 0 : 1;
    EXPECT_GT(left, 0);

    grid->clearAll();
    EXPECT_TRUE(parent->sublayers().empty());
}

TEST_F(GeoGridCocoaTest, APublishedCellShowsItsWaypointSymbolsInItsLayer)
{
    // A VOR of weight 5 at the centre, drawn as a 32 × 32 symbol at scale 20.
    sources->setWaypoints(arrayOf({mapWaypoint(10, kLatitude, kLongitude, 5)}));
    update(kLongitude, kLatitude, 20);
    waitForRenders(grid);
    drain();

    auto* cell = static_cast<GeoGridCellCocoa*>(grid->cellContaining(kLatitude, kLongitude));
    ASSERT_NE(cell, nullptr);
    ASSERT_NE(cell->layer()->contents(), nullptr);
    CGImageRef shown = cell->layer()->contents()->CGImage();
    TestBitmap bitmap(shown);
    const PixelProbe p = bitmap.pixels();
    const BasePoint at = cell->pointForLatLon(kLatitude, kLongitude);
    // Image rows run north to south from the top.
    const int x = static_cast<int>(at.x), y = p.height() - static_cast<int>(at.y);
    // The symbol's box, within the picture (the point may lie near an edge).
    auto covered = [&p](int x0, int y0, int x1, int y1) {
        return p.coveredIn(std::max(x0, 0), std::max(y0, 0), std::min(x1, p.width()), std::min(y1, p.height()));
    };
    EXPECT_GT(covered(x - 16, y - 16, x + 16, y + 16), 40);
    EXPECT_EQ(covered(0, 0, p.width(), p.height()), covered(x - 17, y - 17, x + 17, y + 17));

    // The cells without items show a transparent 4 × 4 image.
    for (GeoGridCellCocoa* other : cells()) {
        if (other->hasItems())
            continue;
        ASSERT_NE(other->layer()->contents(), nullptr);
        EXPECT_EQ(CGImageGetWidth(other->layer()->contents()->CGImage()), 4u);
    }
}

TEST_F(GeoGridCocoaTest, CancellingACellTakesItsLayerAwayAtOnceEvenWhileItRenders)
{
    sources->setWaypoints(arrayOf({mapWaypoint(10, kLatitude, kLongitude, 5)}));
    sources->closeGate();
    update(kLongitude, kLatitude, 20);
    sources->waitUntilWorkerWaits();
    std::vector<Ref<CALayer>> layers;
    std::vector<GeoGridCellCocoa*> cancelled;
    for (GeoGridCellCocoa* cell : cells()) {
        layers.emplace_back(cell->layer());
        cancelled.push_back(BaseObject::retain(cell));
    }

    update(kLongitude + 5, kLatitude, 20);
    for (std::size_t i = 0; i < layers.size(); ++i) {
        EXPECT_EQ(cancelled[i]->layer(), nullptr);
        EXPECT_EQ(layers[i]->superlayer(), nullptr);
    }
    sources->openGate();
    waitForRenders(grid);
    drain();
    for (std::size_t i = 0; i < layers.size(); ++i) {
        EXPECT_EQ(layers[i]->contents(), nullptr);
        cancelled[i]->publish();  // a later publish does nothing
        BaseObject::release(cancelled[i]);
    }
    drain();
    for (const Ref<CALayer>& layer : layers)
        EXPECT_EQ(layer->contents(), nullptr);
}

TEST_F(GeoGridCocoaTest, CellsCancelledWhileTheWorkerPublishesLeaveNoLayerBehind)
{
    sources->setWaypoints(arrayOf({mapWaypoint(10, kLatitude, kLongitude, 5), mapWaypoint(10, kLatitude, kLongitude + 3, 5)}));
    std::vector<Ref<CALayer>> gone;
    for (int round = 0; round < 40; ++round) {
        sources->closeGate();
        update(kLongitude + (round % 2) * 3, kLatitude, 20);
        sources->waitUntilWorkerWaits();
        for (GeoGridCellCocoa* cell : cells())
            gone.emplace_back(cell->layer());
        // The worker renders and publishes while every cell leaves the view.
        sources->openGate();
        update(kLongitude + (round % 2) * 3 + 1.5, kLatitude, 20);
    }
    waitForRenders(grid);
    drain();
    for (const Ref<CALayer>& layer : gone)
        EXPECT_EQ(layer->superlayer(), nullptr);
    const std::vector<GeoGridCellCocoa*> shown = cells();
    ASSERT_EQ(parent->sublayers().size(), shown.size());
    for (GeoGridCellCocoa* cell : shown) {
        EXPECT_EQ(cell->layer()->superlayer(), parent.get());
        EXPECT_NE(cell->layer()->contents(), nullptr);
    }
}

TEST_F(GeoGridCocoaTest, CollectionTurnsRunwaysAndTakesPointsInsideTheHalfOpenBox)
{
    update(kLongitude, kLatitude, 20);
    waitForRenders(grid);
    auto* cell = static_cast<GeoGridCellCocoa*>(grid->cellContaining(kLatitude, kLongitude));
    ASSERT_NE(cell, nullptr);
    const BaseRect r16 = cell->expandedGeoRect(16);
    const double midLon = r16.x + r16.width / 2, midLat = r16.y + r16.height / 2;

    BaseDictionary* plain = mapWaypoint(1, midLat, midLon, 5);
    plain->setIntForCStringKey(5, "main_runway_orientation", 1);
    BaseDictionary* turned = mapWaypoint(1, midLat, midLon + 0.001, 5);
    turned->setIntForCStringKey(5, "main_runway_orientation", 1);
    turned->setIntForCStringKey(77, "runwayAngle", 1);
    BaseDictionary* noRunway = mapWaypoint(1, midLat, midLon + 0.002, 5);
    BaseDictionary* lastType = mapWaypoint(28, midLat, midLon, 5);
    BaseDictionary* mountain = mapWaypoint(29, midLat, midLon, 5);
    BaseDictionary* onSouthWest = mapWaypoint(10, r16.y, r16.x, 5);
    BaseDictionary* onNorth = mapWaypoint(10, r16.y + r16.height, midLon, 5);
    BaseDictionary* onEast = mapWaypoint(10, midLat, r16.x + r16.width, 5);
    sources->setWaypoints(arrayOf({plain, turned, noRunway, lastType, mountain, onSouthWest, onNorth, onEast}));
    sources->setStations(arrayOf({mapWaypoint(0, midLat, midLon, 0)}));

    cell->collectItems(nullptr);
    BaseArray* taken = cell->waypoints();
    ASSERT_EQ(taken->count(), 5u);
    auto entry = [taken](uint32_t i) { return static_cast<BaseDictionary*>(taken->objectAtIndex(i)); };
    const double angle = entry(0)->doubleForCStringKey("runwayAngle", -1);
    EXPECT_GE(angle, 10);
    EXPECT_LE(angle, 190);
    EXPECT_EQ(entry(1)->intForCStringKey("runwayAngle", -1), 77);
    EXPECT_EQ(entry(2)->objectForCStringKey("runwayAngle"), nullptr);
    EXPECT_EQ(entry(3)->intForCStringKey("waypoint_type", -1), 28);
    EXPECT_EQ(entry(4)->doubleForCStringKey("waypoint_latitude", 0), r16.y);
    // The cache's own dictionary is left as it was.
    EXPECT_EQ(plain->objectForCStringKey("runwayAngle"), nullptr);
    // Layer-backed cells show no weather stations.
    EXPECT_EQ(cell->weatherStations()->count(), 0u);
}

TEST_F(GeoGridCocoaTest, LabelLayersSitOnTheirPointsTurnAndGo)
{
    ToponymImage* raster = BaseObject::autorelease(new ToponymImage(BaseString::stringWithCString("5"), kLatitude, kLongitude));
    ASSERT_TRUE(raster->createContext(40, 16));
    sources->labelsEnabled = true;
    sources->setLabelRasters(arrayOf({raster}));
    update(kLongitude, kLatitude, 20);
    ASSERT_EQ(grid->allLabels()->count(), 1u);
    auto* label = static_cast<GeoGridLabelCocoa*>(grid->allLabels()->objectAtIndex(0));
    CALayer* layer = label->layer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->superlayer(), parent.get());
    EXPECT_FLOAT_EQ(layer->position().x, kHalfWidth);
    EXPECT_FLOAT_EQ(layer->position().y, kHalfHeight);
    EXPECT_FLOAT_EQ(layer->bounds().size.width, 40);
    EXPECT_NE(layer->contents(), nullptr);

    label->setRotation(90);
    const CGAffineTransform t = layer->affineTransform();
    // Mirrored across the vertical axis, then a quarter turn.
    EXPECT_NEAR(t.a, 0, 1e-6);
    EXPECT_NEAR(std::fabs(t.b), 1, 1e-6);
    EXPECT_NEAR(std::fabs(t.c), 1, 1e-6);
    EXPECT_NEAR(t.a * t.d - t.b * t.c, -1, 1e-6);

    Ref<CALayer> kept(layer);
    sources->setLabelRasters(arrayOf({}));
    update(kLongitude, kLatitude + 0.001, 20);
    EXPECT_EQ(grid->allLabels()->count(), 0u);
    EXPECT_EQ(kept->superlayer(), nullptr);
}

}  // namespace
