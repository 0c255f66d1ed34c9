#include "pelindor/maprender/GeoGridManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "pelindor/maprender/GeoGridLabel.h"
#include "pelindor/maprender/GeoGridTestSupport.h"
#include "pelindor/maprender/MapRenderTestSupport.h"
#include "platform/testing/PixelProbe.h"
#include "platform/testing/TestBitmap.h"
#include "qlx/draw/BaseImage.h"
#include "qlx/notification/NotificationCenter.h"
#include "qlx/testing/BaseStringText.h"

namespace {

constexpr double kHalfWidth = 384;  // the tablet's 768 × 1024 points
constexpr double kHalfHeight = 512;
constexpr double kLongitude = 6.6;
constexpr double kLatitude = 46.5;

void post(const char* name)
{
    BaseAutoreleasePool pool;
    NotificationCenter::defaultCenter()->postNotification(BaseString::stringWithCString(name), nullptr, nullptr, nullptr);
}

class GeoGridManagerTest : public ::testing::Test {
protected:
    ~GeoGridManagerTest() override
    {
        sources->openGate();
        for (GeoGridCell* cell : held)
            BaseObject::release(cell);
        grid->clearAll();
        waitForRenders(grid);
        BaseObject::release(grid);
        BaseObject::release(drawer);
        BaseObject::release(sources);
    }

    void update(double longitude, double latitude, double scale, bool onlyIfMoved = true)
    {
        grid->updateVisibleArea(longitude, latitude, scale, kHalfWidth, kHalfHeight, onlyIfMoved);
    }

    // Every current cell, retained until the test ends.
    std::vector<GeoGridCell*> holdCells()
    {
        std::vector<GeoGridCell*> cells;
        for (BaseObject* key : BaseArray::Iterator(grid->cellKeys())) {
            GeoGridCell* cell = grid->cellForKey(static_cast<BaseString*>(key));
            held.push_back(BaseObject::retain(cell));
            cells.push_back(cell);
        }
        return cells;
    }

    static int publishes(GeoGridCell* cell) { return static_cast<CountingCell*>(cell)->publishes.load(); }

    BaseAutoreleasePool pool;
    BundledImages images;
    FakeGeoGridSources* sources = new FakeGeoGridSources();
    BoxAirspacesDrawer* drawer = new BoxAirspacesDrawer(sources);
    CountingGrid* grid = new CountingGrid(sources, drawer);
    std::vector<GeoGridCell*> held;
};

TEST_F(GeoGridManagerTest, CellsLieOnTheGridOfTheScaleAndCoverTheView)
{
    const double scale = 17.4;
    update(kLongitude, kLatitude, scale);
    const double w = 512 / scale / 60, h = 512 / scale / 60;
    const double p = scale * 60, q = p * std::cos(kLatitude * M_PI / 180);
    const double l = std::hypot(kHalfWidth, kHalfHeight);
    const BaseRect viewSquare {kHalfWidth - l, kHalfHeight - l, 2 * l, 2 * l};

    const std::vector<GeoGridCell*> cells = holdCells();
    ASSERT_FALSE(cells.empty());
    for (GeoGridCell* cell : cells) {
        const BaseRect geo = cell->geoRect();
        SCOPED_TRACE(textOf(cell->key()));
        EXPECT_NEAR(geo.x / w, std::round(geo.x / w), 1e-9);
        EXPECT_NEAR(geo.y / h, std::round(geo.y / h), 1e-9);
        EXPECT_NEAR(geo.width, w, 1e-12);
        EXPECT_NEAR(geo.height, h, 1e-12);
        char key[64];
        std::snprintf(key, sizeof key, "%.04f_%.04f", geo.x, geo.y);
        EXPECT_EQ(textOf(cell->key()), key);
        EXPECT_EQ(cell->scale(), scale);
        // The pixel rectangle is the geographic one seen from the centre:
        // north edge on top, narrower than high by the cosine of the latitude.
        const BaseRect pixel = cell->pixelRect();
        EXPECT_NEAR(pixel.x, kHalfWidth + q * (geo.x - kLongitude), 1e-6);
        EXPECT_NEAR(pixel.y, kHalfHeight + p * (kLatitude - geo.y - geo.height), 1e-6);
        EXPECT_NEAR(pixel.width, 512 * std::cos(kLatitude * M_PI / 180), 1e-6);
        EXPECT_NEAR(pixel.height, 512, 1e-6);
        EXPECT_TRUE(rectIntersectsRect(pixel, viewSquare));
    }
    // Every corner of the drawing rectangle lies on exactly one cell.
    for (const BasePoint corner : {BasePoint {1, 1}, BasePoint {2 * kHalfWidth - 1, 1}, BasePoint {1, 2 * kHalfHeight - 1},
                                   BasePoint {2 * kHalfWidth - 1, 2 * kHalfHeight - 1}}) {
        int covering = 0;
        for (GeoGridCell* cell : cells)
            covering += rectContainsPoint(cell->pixelRect(), corner) ? 1 : 0;
        EXPECT_EQ(covering, 1) << corner.x << ", " << corner.y;
    }

    GeoGridCell* centre = grid->cellContaining(kLatitude, kLongitude);
    ASSERT_NE(centre, nullptr);
    EXPECT_TRUE(rectContainsPoint(centre->pixelRect(), {kHalfWidth, kHalfHeight}));
    // Edges count: a cell's own south-west corner finds a cell holding it.
    GeoGridCell* corner = grid->cellContaining(centre->geoRect().y, centre->geoRect().x);
    ASSERT_NE(corner, nullptr);
    EXPECT_TRUE(rectContainsPoint(corner->geoRect(), {centre->geoRect().x, centre->geoRect().y}));
    EXPECT_EQ(grid->cellContaining(-60, -120), nullptr);
}

TEST_F(GeoGridManagerTest, AnUnmovedUpdateDoesNothingUntilANotificationOrWithoutTheFlag)
{
    update(kLongitude, kLatitude, 17.4);
    EXPECT_EQ(sources->airspaceUpdates.load(), 1);
    update(kLongitude, kLatitude, 17.4);
    EXPECT_EQ(sources->airspaceUpdates.load(), 1);

    for (const char* name : {"LABELS_CACHE_DID_UPDATE_NOTIFICATION", "WAYPOINTS_CACHE_DID_UPDATE_NOTIFICATION",
                             "STATIONS_CACHE_DID_UPDATE_NOTIFICATION"}) {
        SCOPED_TRACE(name);
        const int before = sources->airspaceUpdates.load();
        post(name);
        update(kLongitude, kLatitude, 17.4);
        EXPECT_EQ(sources->airspaceUpdates.load(), before + 1);
    }
    update(kLongitude, kLatitude, 17.4, false);
    EXPECT_EQ(sources->airspaceUpdates.load(), 5);
}

TEST_F(GeoGridManagerTest, AScaleChangeDropsEveryCellAndSkipsTheirPendingRenders)
{
    sources->setWaypoints(arrayOf({mapWaypoint(10, kLatitude, kLongitude, 5)}));
    sources->closeGate();
    update(kLongitude, kLatitude, 17.4);
    sources->waitUntilWorkerWaits();
    const std::vector<GeoGridCell*> before = holdCells();

    update(kLongitude, kLatitude, 17.41);
    sources->openGate();
    waitForRenders(grid);

    for (GeoGridCell* old : before) {
        EXPECT_TRUE(old->isCancelled());
        EXPECT_EQ(old->image(), nullptr);
        EXPECT_EQ(publishes(old), 0);
        EXPECT_NE(grid->cellForKey(old->key()), old);
    }
    const std::vector<GeoGridCell*> after = holdCells();
    ASSERT_FALSE(after.empty());
    for (GeoGridCell* cell : after) {
        EXPECT_EQ(cell->scale(), 17.41);
        EXPECT_NE(cell->image(), nullptr);
        EXPECT_EQ(publishes(cell), 1);
    }
}

TEST_F(GeoGridManagerTest, PanningLessThanACellKeepsKeysAndImagesAndMovesThePixels)
{
    const double scale = 17.4;
    update(kLongitude, kLatitude, scale);
    waitForRenders(grid);
    const std::vector<GeoGridCell*> before = holdCells();
    std::vector<BaseImage*> images;
    std::vector<BaseRect> rects;
    for (GeoGridCell* cell : before) {
        images.push_back(BaseObject::retain(cell->image()));
        rects.push_back(cell->pixelRect());
    }

    const double dLon = 0.3 * 512 / scale / 60, dLat = -0.2 * 512 / scale / 60;
    update(kLongitude + dLon, kLatitude + dLat, scale);
    waitForRenders(grid);
    const double p = scale * 60, q = p * std::cos((kLatitude + dLat) * M_PI / 180);
    int kept = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
        GeoGridCell* cell = before[i];
        if (grid->cellForKey(cell->key()) != cell) {
            EXPECT_TRUE(cell->isCancelled());
            continue;
        }
        ++kept;
        EXPECT_EQ(cell->image(), images[i]);
        EXPECT_EQ(publishes(cell), 1);
        const BaseRect geo = cell->geoRect();
        EXPECT_NEAR(cell->pixelRect().x, kHalfWidth + q * (geo.x - kLongitude - dLon), 1e-6);
        EXPECT_NEAR(cell->pixelRect().y, kHalfHeight + p * (kLatitude + dLat - geo.y - geo.height), 1e-6);
        EXPECT_NE(cell->pixelRect().y, rects[i].y);
    }
    EXPECT_GT(kept, static_cast<int>(before.size()) / 2);
    for (BaseImage* image : images)
        BaseObject::release(image);
}

TEST_F(GeoGridManagerTest, ACellThatLeavesTheViewWhileRenderingIsNeverShown)
{
    sources->setWaypoints(arrayOf({mapWaypoint(10, kLatitude, kLongitude, 5)}));
    sources->closeGate();
    update(kLongitude, kLatitude, 17.4);
    sources->waitUntilWorkerWaits();
    const std::vector<GeoGridCell*> before = holdCells();

    update(kLongitude + 5, kLatitude, 17.4);
    sources->openGate();
    waitForRenders(grid);
    for (GeoGridCell* old : before) {
        EXPECT_TRUE(old->isCancelled());
        EXPECT_EQ(old->image(), nullptr);
        EXPECT_EQ(publishes(old), 0);
    }
}

TEST_F(GeoGridManagerTest, ReloadsPublishAgainAndRedrawOnlyWhatChanged)
{
    sources->setWaypoints(arrayOf({mapWaypoint(10, kLatitude, kLongitude, 5)}));
    update(kLongitude, kLatitude, 17.4);
    waitForRenders(grid);
    GeoGridCell* cell = grid->cellContaining(kLatitude, kLongitude);
    ASSERT_NE(cell, nullptr);
    held.push_back(BaseObject::retain(cell));
    BaseImage* first = BaseObject::retain(cell->image());
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(cell->waypoints()->count(), 1u);

    // Same items: the image stays and is published again.
    post("WAYPOINTS_CACHE_DID_UPDATE_NOTIFICATION");
    waitForRenders(grid);
    EXPECT_EQ(cell->image(), first);
    EXPECT_EQ(publishes(cell), 2);

    // The stations' update redraws from scratch.
    post("STATIONS_CACHE_DID_UPDATE_NOTIFICATION");
    waitForRenders(grid);
    BaseImage* second = BaseObject::retain(cell->image());
    EXPECT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(publishes(cell), 3);

    // Different items: a new image.
    sources->setWaypoints(arrayOf({mapWaypoint(10, kLatitude, kLongitude, 5), mapWaypoint(11, kLatitude, kLongitude + 0.01, 5)}));
    grid->reloadCells(false);
    waitForRenders(grid);
    EXPECT_EQ(cell->waypoints()->count(), 2u);
    EXPECT_NE(cell->image(), nullptr);
    EXPECT_NE(cell->image(), second);
    EXPECT_EQ(publishes(cell), 4);

    // A loading waypoint cache empties the list for this render.
    sources->setWaypoints(nullptr);
    grid->reloadCells(false);
    waitForRenders(grid);
    EXPECT_EQ(cell->waypoints()->count(), 0u);
    ASSERT_NE(cell->image(), nullptr);
    EXPECT_EQ(cell->image()->width(), 4u);
    EXPECT_EQ(publishes(cell), 5);

    BaseObject::release(first);
    BaseObject::release(second);
}

TEST_F(GeoGridManagerTest, TheAirspaceStyleClearsEveryCellAndLabel)
{
    sources->labelsEnabled = true;
    sources->setLabelRasters(arrayOf({BaseObject::autorelease(new ToponymImage(BaseString::stringWithCString("7"), kLatitude, kLongitude))}));
    update(kLongitude, kLatitude, 20);
    waitForRenders(grid);
    const std::vector<GeoGridCell*> cells = holdCells();
    ASSERT_FALSE(cells.empty());
    ASSERT_EQ(grid->allLabels()->count(), 1u);
    GeoGridLabel* label = BaseObject::retain(static_cast<GeoGridLabel*>(grid->allLabels()->objectAtIndex(0)));
    const int flushes = sources->polygonFlushes.load();

    post("AIRSPACES_STYLE_DID_UPDATE_NOTIFICATION");
    EXPECT_EQ(grid->cellKeys()->count(), 0u);
    EXPECT_EQ(grid->allLabels()->count(), 0u);
    EXPECT_EQ(sources->polygonFlushes.load(), flushes + 1);
    EXPECT_EQ(label->raster(), nullptr);
    for (GeoGridCell* cell : cells) {
        EXPECT_TRUE(cell->isCancelled());
        EXPECT_EQ(cell->image(), nullptr);
    }
    BaseObject::release(label);
    // The next update starts again in full.
    update(kLongitude, kLatitude, 20);
    EXPECT_GT(grid->cellKeys()->count(), 0u);
}

TEST_F(GeoGridManagerTest, CachesAreRefreshedAroundTheCentreAsTheSettingsSay)
{
    struct Case {
        bool weather, obstacles;
        int stationUpdates, obstacleUpdates;
    };
    const double scale = 20;
    const double r = kHalfHeight / scale;
    int expectedStations = 0, expectedObstacles = 0;
    for (const Case c : {Case {false, false, 0, 0}, Case {true, false, 1, 0}, Case {false, true, 0, 1}, Case {true, true, 1, 1}}) {
        SCOPED_TRACE(testing::Message() << "weather " << c.weather << " obstacles " << c.obstacles);
        sources->weatherOn = c.weather;
        sources->obstaclesOn = c.obstacles;
        update(kLongitude, kLatitude, scale, false);
        expectedStations += c.stationUpdates;
        expectedObstacles += c.obstacleUpdates;
        EXPECT_EQ(sources->stationUpdates.load(), expectedStations);
        EXPECT_EQ(sources->obstacleUpdates.load(), expectedObstacles);
        EXPECT_DOUBLE_EQ(sources->lastAirspaceRadius.load(), 3 * r);
    }
    EXPECT_DOUBLE_EQ(sources->lastObstacleRadius.load(), 5 * r);
    EXPECT_DOUBLE_EQ(sources->lastObstacleScale.load(), scale);
}

TEST_F(GeoGridManagerTest, LabelsFollowTheirPointsWhileLargeEnoughAndInView)
{
    ToponymImage* nearRaster = BaseObject::autorelease(new ToponymImage(BaseString::stringWithCString("near"), kLatitude + 0.05, kLongitude));
    ToponymImage* farRaster = BaseObject::autorelease(new ToponymImage(BaseString::stringWithCString("far"), kLatitude + 3, kLongitude));
    sources->setLabelRasters(arrayOf({nearRaster, farRaster}));
    // 0.006 × 1852 = 11.112 points per minute is the least scale with labels.
    struct Case {
        bool enabled;
        double scale;
        unsigned labels;
    };
    for (const Case c : {Case {true, 11.1, 0}, Case {false, 20, 0}, Case {true, 11.2, 1}, Case {true, 20, 1}}) {
        SCOPED_TRACE(testing::Message() << c.enabled << " " << c.scale);
        sources->labelsEnabled = c.enabled;
        update(kLongitude, kLatitude, c.scale, false);
        ASSERT_EQ(grid->allLabels()->count(), c.labels);
        if (c.labels) {
            auto* label = static_cast<GeoGridLabel*>(grid->allLabels()->objectAtIndex(0));
            EXPECT_EQ(textOf(label->labelKey()), "near");
            EXPECT_NEAR(label->x(), kHalfWidth, 1e-9);
            EXPECT_NEAR(label->y(), kHalfHeight - c.scale * 60 * 0.05, 1e-6);
            EXPECT_DOUBLE_EQ(label->latitude(), kLatitude + 0.05);
        }
    }
    // A raster that went away takes its label with it.
    sources->setLabelRasters(arrayOf({farRaster}));
    update(kLongitude, kLatitude, 20, false);
    EXPECT_EQ(grid->allLabels()->count(), 0u);
}

TEST_F(GeoGridManagerTest, AirspacesAtAPointAreReadWhileTheWorkerReplacesThem)
{
    BaseDictionary* around = boxItem("zone_", kLongitude - 0.01, kLatitude - 0.01, kLongitude + 0.01, kLatitude + 0.01, "1");
    BaseDictionary* wider = boxItem("zone_", kLongitude - 0.02, kLatitude - 0.02, kLongitude + 0.02, kLatitude + 0.02, "2");
    BaseDictionary* beside = boxItem("zone_", kLongitude + 0.02, kLatitude - 0.01, kLongitude + 0.03, kLatitude + 0.01, "3");
    sources->setAirspaces(arrayOf({around, beside}));
    update(kLongitude, kLatitude, 20);
    waitForRenders(grid);
    GeoGridCell* cell = grid->cellContaining(kLatitude, kLongitude);
    ASSERT_NE(cell, nullptr);
    held.push_back(BaseObject::retain(cell));
    ASSERT_EQ(cell->airspaces()->count(), 2u);
    BaseArray* found = cell->airspacesAtPoint(kLatitude, kLongitude);
    ASSERT_EQ(found->count(), 1u);
    EXPECT_EQ(found->objectAtIndex(0), around);
    EXPECT_EQ(cell->airspacesAtPoint(kLatitude, kLongitude + 0.025)->count(), 1u);
    EXPECT_EQ(cell->airspacesAtPoint(kLatitude + 0.5, kLongitude)->count(), 0u);

    // The worker swaps the cell's list between two sets that both hold the
    // point while the main thread reads it.
    for (int round = 0; round < 40; ++round) {
        BaseAutoreleasePool roundPool;
        sources->setAirspaces(round % 2 ? arrayOf({around, beside}) : arrayOf({wider, beside}));
        grid->queueRender(cell);
        for (int read = 0; read < 20; ++read)
            ASSERT_EQ(cell->airspacesAtPoint(kLatitude, kLongitude)->count(), 1u);
    }
    waitForRenders(grid);
}

}  // namespace
