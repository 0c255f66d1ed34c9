#include "pelindor/maprender/GeoGridCell.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "pelindor/maprender/GeoGridTestSupport.h"
#include "pelindor/maprender/MapRenderTestSupport.h"
#include "platform/testing/PixelProbe.h"
#include "platform/testing/TestBitmap.h"
#include "qlx/draw/BaseImage.h"

namespace {

// One cell at (6°, 46°) made by a grid over sources the test fills.
class GeoGridCellTest : public ::testing::Test {
protected:
    GeoGridCellTest()
    {
        setScale(10);
    }
    ~GeoGridCellTest() override
    {
        BaseObject::release(cell);
        grid->clearAll();
        waitForRenders(grid);
        BaseObject::release(grid);
        BaseObject::release(drawer);
        BaseObject::release(sources);
    }

    void setScale(double scale)
    {
        BaseObject::release(cell);
        cell = grid->createCell(BaseString::stringWithCString("cell"));
        cell->setScale(scale);
        const double size = 512 / scale / 60;
        cell->setGeoRect({6, 46, size, size});
        cell->setPixelRect(0, 0, 512 * std::cos(46.5 * M_PI / 180), 512);
    }

    double centreLon() const { return cell->geoRect().x + cell->geoRect().width / 2; }
    double centreLat() const { return cell->geoRect().y + cell->geoRect().height / 2; }
    double north() const { return cell->geoRect().y + cell->geoRect().height; }

    static bool holds(BaseArray* list, BaseObject* item) { return list->indexOfObjectIdenticalTo(item) >= 0; }

    BaseAutoreleasePool pool;
    BundledImages images;
    FakeGeoGridSources* sources = new FakeGeoGridSources();
    BoxAirspacesDrawer* drawer = new BoxAirspacesDrawer(sources);
    GeoGridManager* grid = new GeoGridManager(sources, drawer);
    GeoGridCell* cell = nullptr;
};

TEST_F(GeoGridCellTest, WaypointsAndStationsAreTakenInsideTheWidenedBoxEdgesIncluded)
{
    const BaseRect r16 = cell->expandedGeoRect(16);
    EXPECT_NEAR(r16.x, 6 - 16 / 10.0 / 60, 1e-12);
    struct Case {
        const char* what;
        BaseDictionary* waypoint;
        bool taken;
    };
    const Case cases[] = {
        {"type 28", mapWaypoint(28, centreLat(), centreLon(), 1), true},
        {"mountain 29", mapWaypoint(29, centreLat(), centreLon(), 1), false},
        {"locality 30", mapWaypoint(30, centreLat(), centreLon(), 1), false},
        {"locality 31", mapWaypoint(31, centreLat(), centreLon(), 1), false},
        {"south-west corner", mapWaypoint(10, r16.y, r16.x, 1), true},
        {"north-east corner", mapWaypoint(10, r16.y + r16.height, r16.x + r16.width, 1), true},
        {"beyond the north edge", mapWaypoint(10, r16.y + r16.height + 1e-6, centreLon(), 1), false},
        {"beyond the west edge", mapWaypoint(10, centreLat(), r16.x - 1e-6, 1), false},
    };
    BaseArray* all = BaseObject::autorelease(new BaseArray());
    for (const Case& c : cases)
        all->addObject(c.waypoint);
    sources->setWaypoints(all);
    BaseDictionary* station = mapWaypoint(0, centreLat(), centreLon(), 0);
    BaseDictionary* farStation = mapWaypoint(0, centreLat() + 1, centreLon(), 0);
    sources->setStations(arrayOf({station, farStation}));

    cell->collectItems(nullptr);
    for (const Case& c : cases)
        EXPECT_EQ(holds(cell->waypoints(), c.waypoint), c.taken) << c.what;
    EXPECT_TRUE(holds(cell->weatherStations(), station));
    EXPECT_FALSE(holds(cell->weatherStations(), farStation));

    // Loading caches give no waypoints and no stations for this render.
    sources->setWaypoints(nullptr);
    sources->setStations(nullptr);
    cell->collectItems(nullptr);
    EXPECT_EQ(cell->waypoints()->count(), 0u);
    EXPECT_EQ(cell->weatherStations()->count(), 0u);
}

TEST_F(GeoGridCellTest, AirspacesAndObstaclesAreTakenByTheirWidenedBoxes)
{
    // Boxes 0.1° high north of the cell reach 0.015° further south once
    // widened; boxes 0.1° wide west of it reach (1 − cos φ) × 0.1 ≈ 0.031°
    // further east.
    const double n = north();
    const BaseRect r32 = cell->expandedGeoRect(32);
    const double n32 = r32.y + r32.height;
    struct Case {
        const char* what;
        BaseDictionary* item;
        bool taken;
    };
    const Case airspaces[] = {
        {"inside", boxItem("zone_", 6.1, 46.1, 6.2, 46.2), true},
        {"north, within the widening", boxItem("zone_", 6.1, n + 0.01, 6.2, n + 0.11), true},
        {"north, beyond the widening", boxItem("zone_", 6.1, n + 0.02, 6.2, n + 0.12), false},
        {"west, within the widening", boxItem("zone_", 5.88, 46.1, 5.98, 46.2), true},
        {"west, beyond the widening", boxItem("zone_", 5.85, 46.1, 5.95, 46.2), false},
        {"flat on the north edge", boxItem("zone_", 6.1, n, 6.2, n), false},
    };
    const Case obstacles[] = {
        {"point inside", boxItem("", 6.1, 46.1, 6.1, 46.1), true},
        {"point on the west edge of the margin", boxItem("", r32.x, 46.1, r32.x, 46.1), true},
        {"point beyond the north edge of the margin", boxItem("", 6.1, n32 + 1e-4, 6.1, n32 + 1e-4), false},
        {"extended, within the widening", boxItem("", 6.1, n32 + 0.01, 6.2, n32 + 0.11), true},
        {"extended, beyond the widening", boxItem("", 6.1, n32 + 0.02, 6.2, n32 + 0.12), false},
    };
    BaseArray* zoneItems = BaseObject::autorelease(new BaseArray());
    for (const Case& c : airspaces)
        zoneItems->addObject(c.item);
    BaseArray* obstacleItems = BaseObject::autorelease(new BaseArray());
    for (const Case& c : obstacles)
        obstacleItems->addObject(c.item);
    sources->setAirspaces(zoneItems);
    sources->setObstacles(obstacleItems);

    cell->collectItems(nullptr);
    for (const Case& c : airspaces)
        EXPECT_EQ(holds(cell->airspaces(), c.item), c.taken) << c.what;
    for (const Case& c : obstacles)
        EXPECT_EQ(holds(cell->obstacles(), c.item), c.taken) << c.what;

    // A loading obstacle cache leaves the obstacles as they were.
    const uint32_t kept = cell->obstacles()->count();
    sources->setObstacles(nullptr);
    cell->collectItems(nullptr);
    EXPECT_EQ(cell->obstacles()->count(), kept);
    EXPECT_GT(kept, 0u);
}

TEST_F(GeoGridCellTest, ACancelledRenderLeavesTheListsAndImageAlone)
{
    BaseDictionary* waypoint = mapWaypoint(10, centreLat(), centreLon(), 5);
    sources->setWaypoints(arrayOf({waypoint}));
    cell->collectItems(nullptr);
    ASSERT_EQ(cell->waypoints()->count(), 1u);

    sources->setWaypoints(arrayOf({}));
    sources->setAirspaces(arrayOf({boxItem("zone_", 6.1, 46.1, 6.2, 46.2)}));
    auto* operation = BaseObject::autorelease(new BaseOperation());
    operation->cancel();
    cell->render(operation);
    EXPECT_TRUE(holds(cell->waypoints(), waypoint));
    EXPECT_EQ(cell->airspaces()->count(), 0u);
    EXPECT_EQ(cell->image(), nullptr);
}

TEST_F(GeoGridCellTest, WaypointsAreThinnedByWeightAndDrawnAsSquaresOrSymbolsByScale)
{
    struct Case {
        double scale;
        int weight;
        enum { Nothing, Square, Symbol } drawn;
    };
    const Case cases[] = {
        {1.5, 2, Case::Nothing}, {1.5, 3, Case::Square}, {2, 2, Case::Square},   {3.9, 1, Case::Nothing},
        {5, 0, Case::Nothing},   {5, 1, Case::Square},   {6, 1, Case::Square},   {6.1, 1, Case::Symbol},
        {8.4, 0, Case::Nothing}, {8.5, 0, Case::Symbol}, {20, 0, Case::Symbol},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " weight " << c.weight);
        setScale(c.scale);
        sources->setWaypoints(arrayOf({mapWaypoint(10, centreLat(), centreLon(), c.weight)}));
        cell->render(nullptr);
        BaseImage* image = cell->image();
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->width(), static_cast<uint32_t>(std::ceil(cell->pixelRect().width)));
        TestBitmap bitmap(image->cgImage());
        int left, top, right, bottom;
        const bool inked = bitmap.pixels().inkBox(left, top, right, bottom);
        const BasePoint centre = cell->pointForLatLon(centreLat(), centreLon());
        const int x = static_cast<int>(centre.x), y = bitmap.pixels().height() - static_cast<int>(centre.y);
        switch (c.drawn) {
        case Case::Nothing:
            EXPECT_FALSE(inked);
            break;
        case Case::Square:
            ASSERT_TRUE(inked);
            EXPECT_LE(right - left, 6);
            EXPECT_LE(bottom - top, 6);
            EXPECT_LE(std::abs((left + right) / 2 - x), 2);
            EXPECT_LE(std::abs((top + bottom) / 2 - y), 2);
            break;
        case Case::Symbol:
            ASSERT_TRUE(inked);
            EXPECT_GT(right - left, 10);
            EXPECT_LE(right - left, 32);
            EXPECT_GE(left, x - 16);
            EXPECT_LE(bottom, y + 16);
            break;
        }
    }
}

TEST_F(GeoGridCellTest, ACellWithoutItemsGetsAnEmptyFourByFourImage)
{
    cell->render(nullptr);
    ASSERT_NE(cell->image(), nullptr);
    EXPECT_EQ(cell->image()->width(), 4u);
    EXPECT_EQ(cell->image()->height(), 4u);
    TestBitmap bitmap(cell->image()->cgImage());
    EXPECT_EQ(bitmap.pixels().coveredIn(0, 0, 4, 4), 0);
}

}  // namespace
