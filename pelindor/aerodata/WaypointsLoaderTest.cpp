#include "pelindor/aerodata/WaypointsLoader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "pelindor/aerodata/BasePolygon.h"
#include "pelindor/aerodata/ReferenceToolTestSupport.h"
#include "pelindor/aerodata/WaypointDatabaseTestSupport.h"
#include "platform/testing/TemporaryFolder.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseRef.h"
#include "qlx/storage/StoragePaths.h"
#include "qlx/testing/BaseStringText.h"

namespace {

// A position at the distance (metres on the loader's sphere) due east.
double longitudeEastOf(double latitude, double longitude, double metres)
{
    const double R = 6372797.560856, phi = latitude * M_PI / 180;
    const double dLambda = 2 * std::asin(std::sin(metres / (2 * R)) / std::cos(phi));
    return longitude + dLambda * 180 / M_PI;
}

std::string text(BaseDictionary* row, const char* key)
{
    BaseString* value = row ? row->stringForCStringKey(key, nullptr) : nullptr;
    return value ? std::string(value->view()) : std::string("(none)");
}

std::vector<std::string> identifiers(BaseArray* rows)
{
    std::vector<std::string> list;
    for (BaseArray::ConstIterator it(rows); it; it.next())
        list.push_back(text(static_cast<BaseDictionary*>(it.object()), "waypoint_id"));
    return list;
}

class WaypointsLoaderTest : public ::testing::Test {
protected:
    WaypointsLoaderTest()
    {
        StoragePaths::setWaypointsPath(baseString(folder_.path()));
        StoragePaths::setUserWaypointsPath(baseString(folder_.file("UserDatabase.sql")));
    }
    ~WaypointsLoaderTest() override
    {
        StoragePaths::setWaypointsPath(nullptr);
        StoragePaths::setUserWaypointsPath(nullptr);
    }
    BaseRef<WaypointsLoader> loader() { return adoptRef(new WaypointsLoader(nullptr)); }

    BaseAutoreleasePool pool_;
    TemporaryFolder folder_ {"pelindor-waypoints"};
};

TEST_F(WaypointsLoaderTest, AreaLoadsKeepTheRadiusTheMaskAndTheUsersEdits)
{
    const double lat = 46.5, lon = 6.6, radius = 200;
    const double edge = longitudeEastOf(lat, lon, radius * 1852);
    {
        TestWaypointDatabase world(folder_.file("world.db"), 100);
        world.add({"LSGG", 1, 46.238, 6.109, false, "Geneva"})
            .add({"GVA", 12, 46.255, 6.135})
            .add({"OBST", 22, 46.6, 6.7})
            .add({"MONT", 30, 46.4, 6.5})
            .add({"EDGE", 2, lat, edge})
            .add({"INSIDE", 2, lat, longitudeEastOf(lat, lon, radius * 1852 - 1)})
            .add({"FAR", 2, 50.5, 6.6});
        TestWaypointDatabase user(folder_.file("UserDatabase.sql"));
        user.add({"LSGG", 1, 46.24, 6.11, true, "Geneva (mine)"});
    }
    BaseRef<WaypointsLoader> waypoints = loader();
    EXPECT_EQ(waypoints->databaseCount(), 2);
    auto* rows = new (0) BaseArray();
    waypoints->loadWaypointsInArea(lat, lon, radius, 0x3ffffff, rows);
    // Nearest first; the user's LSGG replaces the built-in one; the mountain
    // is outside the mask; a waypoint at exactly the radius is left out.
    EXPECT_EQ(identifiers(rows), (std::vector<std::string> {"OBST", "GVA", "LSGG", "INSIDE"}));
    auto* geneva = static_cast<BaseDictionary*>(rows->objectAtIndex(2));
    EXPECT_EQ(text(geneva, "waypoint_name"), "Geneva (mine)");
    EXPECT_EQ(text(geneva, "waypoint_latitude"), "46.240000");
    EXPECT_EQ(text(geneva, "waypoint_type"), "1");
    EXPECT_EQ(text(geneva, "runwayAngle"), "0");
    EXPECT_NEAR(geneva->doubleForCStringKey("waypoint_elevation_meters", 0), 304.8, 0.01);

    auto* navaids = new (0) BaseArray();
    waypoints->loadWaypointsInArea(lat, lon, radius, 1 << 12, navaids);
    EXPECT_EQ(identifiers(navaids), (std::vector<std::string> {"GVA"}));
}

TEST_F(WaypointsLoaderTest, DistancesAndOrderAgreeWithGeodSolve)
{
    SKIP_WITHOUT_TOOL("GeodSolve");
    struct Point {
        const char* identifier;
        double latitude, longitude;
    };
    const Point points[] = {{"A", 46.9, 7.4}, {"B", 45.8, 5.9}, {"C", 47.4, 8.55}, {"D", 46.0, 8.9}, {"E", 46.51, 6.62}};
    {
        TestWaypointDatabase world(folder_.file("world.db"));
        for (const Point& p : points)
            world.add({p.identifier, 2, p.latitude, p.longitude});
    }
    std::vector<std::string> lines;
    for (const Point& p : points)
        lines.push_back("46.5 6.6 " + std::to_string(p.latitude) + " " + std::to_string(p.longitude));
    const std::vector<std::string> reference = runReferenceTool("GeodSolve -i -p 3", lines);
    ASSERT_EQ(reference.size(), lines.size());

    auto* rows = new (0) BaseArray();
    loader()->loadWaypointsInArea(46.5, 6.6, 200, 0x3ffffff, rows);
    ASSERT_EQ(rows->count(), 5u);
    double previous = -1;
    for (BaseArray::ConstIterator it(rows); it; it.next()) {
        auto* row = static_cast<BaseDictionary*>(it.object());
        const std::string id = text(row, "waypoint_id");
        const std::size_t index = static_cast<std::size_t>(id[0] - 'A');
        double azimuth1 = 0, azimuth2 = 0, metres = 0;
        ASSERT_EQ(std::sscanf(reference[index].c_str(), "%lf %lf %lf", &azimuth1, &azimuth2, &metres), 3);
        const double distance = row->doubleForCStringKey("current_distance", 0);
        // A sphere is within 0.6 % of the ellipsoid.
        EXPECT_NEAR(distance, metres, metres * 0.006 + 1) << id;
        EXPECT_GE(metres, previous - previous * 0.006) << id;
        previous = metres;
    }
}

TEST_F(WaypointsLoaderTest, AreasAcrossTheAntimeridianReadBothSides)
{
    {
        TestWaypointDatabase world(folder_.file("world.db"));
        world.add({"NFFN", 1, -17.755, 177.443}).add({"WEST", 2, -17.5, -179.9}).add({"EAST", 2, -17.5, 179.9});
    }
    auto* rows = new (0) BaseArray();
    loader()->loadWaypointsInArea(-17.5, 179.95, 30, 0x3ffffff, rows);
    EXPECT_EQ(identifiers(rows), (std::vector<std::string> {"EAST", "WEST"}));
}

TEST_F(WaypointsLoaderTest, IdentifierLookupsBindTheirTextAndPreferTheUserRow)
{
    {
        TestWaypointDatabase world(folder_.file("world.db"));
        world.add({"LFMN", 1, 43.66, 7.21, false, "Nice"})
            .add({"LF-AB", 2, 43.7, 7.3, false, "dash"})
            .add({"LF%X", 2, 43.7, 7.3, false, "percent"})
            .add({"O'NEIL", 2, 43.7, 7.3, false, "quote"});
        TestWaypointDatabase user(folder_.file("UserDatabase.sql"));
        user.add({"LFMN", 1, 43.67, 7.22, true, "Nice (mine)"});
    }
    BaseRef<WaypointsLoader> waypoints = loader();
    EXPECT_EQ(text(waypoints->findWaypointWithIdent(baseString("LFMN"), nullptr), "waypoint_name"), "Nice (mine)");
    EXPECT_EQ(text(waypoints->waypointsWithIdentifier(baseString("LFMN")), "waypoint_name"), "Nice (mine)");
    EXPECT_EQ(text(waypoints->findWaypointWithIdent(baseString("LF-"), nullptr), "waypoint_name"), "dash");
    EXPECT_EQ(text(waypoints->findWaypointWithIdent(baseString("O'NEIL"), nullptr), "waypoint_name"), "quote");
    // "%" and "_" in a prefix are literal.
    EXPECT_EQ(waypoints->findWaypointWithIdent(baseString("L%-"), nullptr), nullptr);
    EXPECT_EQ(waypoints->findWaypointWithIdent(baseString("L_-"), nullptr), nullptr);

    auto* columns = new (0) BaseArray();
    columns->addObject(baseString("waypoint_name"));
    BaseDictionary* named = waypoints->findWaypointWithIdent(baseString("LFMN"), columns);
    EXPECT_EQ(text(named, "waypoint_name"), "Nice (mine)");
    EXPECT_EQ(text(named, "waypoint_latitude"), "(none)");
    columns->addObject(baseString("name; DROP TABLE waypoints"));
    EXPECT_EQ(waypoints->findWaypointWithIdent(baseString("LFMN"), columns), nullptr);
    EXPECT_NE(waypoints->findWaypointWithIdent(baseString("LFMN"), nullptr), nullptr);
}

TEST_F(WaypointsLoaderTest, RunwaysTakeTheirDecodedDataAndKeepTheirColumnsWhenItDoesNotDecode)
{
    const std::string blob = TestWaypointDatabase::maskedText(R"({"len_ft":9800,"sfc_ty":2,"rw_id":"04/22"})");
    {
        TestWaypointDatabase world(folder_.file("world.db"));
        world.add(TestRunway {"LFMN", "", 0, 0, false, blob.c_str()})
            .add(TestRunway {"LFMN", "09/27", 1200, 3, false, "not a blob"});
    }
    BaseArray* runways = loader()->runwaysForWaypoint(baseString("LFMN"));
    ASSERT_EQ(runways->count(), 2u);
    auto* decoded = static_cast<BaseDictionary*>(runways->objectAtIndex(0));
    EXPECT_EQ(decoded->intForCStringKey("len_ft", 0), 9800);
    EXPECT_EQ(text(decoded, "rw_id"), "04/22");
    EXPECT_EQ(decoded->objectForCStringKey("data"), nullptr);
    auto* plain = static_cast<BaseDictionary*>(runways->objectAtIndex(1));
    EXPECT_EQ(text(plain, "rw_id"), "09/27");
    EXPECT_EQ(plain->intForCStringKey("len_ft", 0), 1200);
}

TEST_F(WaypointsLoaderTest, PolygonLookupKeepsOnlyRowsInside)
{
    {
        TestWaypointDatabase world(folder_.file("world.db"));
        world.add({"IN", 2, 43.3, 7.3}).add({"CORNER", 2, 43.95, 7.95}).add({"OUT", 2, 42.0, 7.5});
    }
    // A triangle whose box holds CORNER, which the triangle does not.
    BaseRef<BasePolygon> triangle = adoptRef(new BasePolygon());
    triangle->addPoint(7.0, 43.0);
    triangle->addPoint(8.0, 43.0);
    triangle->addPoint(7.0, 44.0);
    EXPECT_EQ(identifiers(loader()->waypointsInsidePolygon(triangle.get(), nullptr)),
              (std::vector<std::string> {"IN"}));
    EXPECT_TRUE(identifiers(loader()->waypointsInsidePolygon(triangle.get(), "waypoint_type=1")).empty());
}

}  // namespace
