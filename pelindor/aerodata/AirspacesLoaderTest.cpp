#include "pelindor/aerodata/AirspacesLoader.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "pelindor/aerodata/AirspaceDatabaseTestSupport.h"
#include "pelindor/aerodata/BasePolygon.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/testing/TemporaryFolder.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseRef.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/storage/StoragePaths.h"
#include "qlx/testing/BaseStringText.h"

namespace {

constexpr double kNauticalMile = 1852;

BasePolygon* rectangle(double west, double south, double east, double north)
{
    auto* polygon = new (0) BasePolygon();
    polygon->addPoint(west, south);
    polygon->addPoint(east, south);
    polygon->addPoint(east, north);
    polygon->addPoint(west, north);
    polygon->close();
    return polygon;
}

// (name, source) of every row.
std::set<std::pair<std::string, std::string>> namesAndSources(BaseArray* rows)
{
    std::set<std::pair<std::string, std::string>> found;
    for (BaseArray::ConstIterator it(rows); it; it.next()) {
        auto* row = static_cast<BaseDictionary*>(it.object());
        BaseString* source = row->stringForCStringKey("zone_source", nullptr);
        found.insert({std::string(row->stringForCStringKey("zone_name", nullptr)->view()),
                      source ? std::string(source->view()) : "?"});
    }
    return found;
}

std::set<std::string> names(BaseArray* rows)
{
    std::set<std::string> found;
    for (const auto& [name, source] : namesAndSources(rows))
        found.insert(name);
    return found;
}

class AirspacesLoaderTest : public ::testing::Test {
protected:
    AirspacesLoaderTest()
    {
        StoragePaths::setAirspacesPath(baseString(airspaces.path()));
        StoragePaths::setUserAirspacesPath(baseString(user.file("UserDatabase.sql")));
        // Luxembourg: a square, a circular FIR whose centre is far from any
        // line point, and a half disc (north of its centre) drawn by one arc.
        TestAirspaceDatabase(airspaces.file("region.db"))
            .add(TestZone("SQUARE", squareOutline(5.9, 49.4, 6.3, 49.8)).withIdentifier("SQ1"))
            .add(TestZone("ROUND FIR", {ZoneDrawingRecord::circle(6.5, 50.5, 30 * kNauticalMile)})
                     .withClass(28)
                     .withIdentifier("ELLX"))
            .add(TestZone("HALF DISC", {ZoneDrawingRecord::moveTo(5.0 - 0.2, 49.0),
                                        ZoneDrawingRecord::arc(5.0, 49.0, 270, 90, 20 * kNauticalMile, true)}))
            .add(TestZone("NO OUTLINE", {})
                     .withRawOutline("<?xml version=\"1.0\"?>")
                     .withBox(5.0, 49.0, 7.0, 51.0));
        // Across ±180°: a box split at the meridian.
        TestAirspaceDatabase(airspaces.file("pacific.sql"))
            .add(TestZone("DATE LINE", {ZoneDrawingRecord::moveTo(179.5, -17.5),
                                        ZoneDrawingRecord::lineTo(-179.5, -17.5),
                                        ZoneDrawingRecord::lineTo(-179.5, -16.5),
                                        ZoneDrawingRecord::lineTo(179.5, -16.5)})
                     .withClass(28)
                     .withBox(179.5, -17.5, -179.5, -16.5)
                     .withIdentifier("NFFF"))
            .add(TestZone("FIJI WEST", squareOutline(-179.9, -18.5, -179.7, -18.3)));
        TemporaryFolder::write(airspaces.file("notes.txt"), "not a database");
        TestAirspaceDatabase(user.file("UserDatabase.sql"))
            .add(TestZone("USER SQUARE", squareOutline(6.0, 49.5, 6.2, 49.7)).withIdentifier("SQ1").withTag("Alps"));
    }
    ~AirspacesLoaderTest() override
    {
        BaseUserDefaults::standardUserDefaults(1)->removeObjectForKey(baseString("activeDB"));
        StoragePaths::setAirspacesPath(nullptr);
        StoragePaths::setUserAirspacesPath(nullptr);
    }

    BaseRef<AirspacesLoader> makeLoader() { return adoptRef(new AirspacesLoader(nullptr)); }

    TemporaryDevice device;
    BaseAutoreleasePool pool;
    TemporaryFolder airspaces {"pelindor-airspaces"};
    TemporaryFolder user {"pelindor-user"};
};

TEST_F(AirspacesLoaderTest, AreaQueriesReadTheDbThenSqlFilesThenTheUserDatabase)
{
    BaseRef<AirspacesLoader> loader = makeLoader();
    EXPECT_EQ(loader->databaseCount(), 3);
    using Found = std::set<std::pair<std::string, std::string>>;
    EXPECT_EQ(namesAndSources(loader->loadZonesInArea(6.1, 49.6, 20)),
              (Found {{"SQUARE", "0"}, {"ROUND FIR", "0"}, {"NO OUTLINE", "0"}, {"USER SQUARE", "2"}}));
    // Every column the map draws comes with the rows.
    auto* row = static_cast<BaseDictionary*>(loader->loadZonesInArea(6.1, 49.6, 20)->objectAtIndex(0));
    for (const char* column : {"id", "zone_name", "zone_class", "zone_lower", "zone_upper", "zone_min_alt",
                               "zone_max_alt", "zone_polygon", "zone_min_lon", "zone_max_lon", "zone_min_lat",
                               "zone_max_lat"})
        EXPECT_NE(row->objectForCStringKey(column), nullptr) << column;

    // The user database alone once "activeDB" is set.
    BaseUserDefaults::standardUserDefaults(1)->setIntegerForKey(1, baseString("activeDB"));
    BaseRef<AirspacesLoader> userOnly = makeLoader();
    EXPECT_EQ(userOnly->databaseCount(), 1);
    EXPECT_EQ(namesAndSources(userOnly->loadZonesInArea(6.1, 49.6, 20)), (Found {{"USER SQUARE", "0"}}));
}

TEST_F(AirspacesLoaderTest, AreaQueriesReachAcrossTheAntimeridian)
{
    BaseRef<AirspacesLoader> loader = makeLoader();
    struct Case {
        double longitude, latitude, radius;
        std::set<std::string> names;
    } const cases[] = {
        {179.9, -17.0, 5, {"DATE LINE"}},   // the east part of the zone
        {-179.9, -17.0, 5, {"DATE LINE"}},  // the west part
        {179.2, -17.0, 30, {"DATE LINE"}},
        {-179.2, -17.0, 30, {"DATE LINE"}},
        {179.9, -18.4, 20, {"FIJI WEST"}},  // a query cut at 180 goes on at -180
        {-178.0, -17.0, 30, {}},
        {10.0, -17.0, 30, {}},  // the split box is not the whole world
    };
    for (const Case& c : cases)
        EXPECT_EQ(names(loader->loadZonesInArea(c.longitude, c.latitude, c.radius)), c.names) << c.longitude;
}

TEST_F(AirspacesLoaderTest, PolygonsMeetArcsCirclesAndZonesAcrossTheAntimeridian)
{
    BaseRef<AirspacesLoader> loader = makeLoader();
    struct Case {
        const char* what;
        BasePolygon* polygon;
        const char* condition;
        std::set<std::string> names;
    } const cases[] = {
        // 20 NM north of the FIR's centre: inside the circle, far from any
        // line point (it has none).
        {"circle", rectangle(6.45, 50.8, 6.55, 50.85), nullptr, {"ROUND FIR"}},
        {"circle, FIRs only", rectangle(6.45, 50.8, 6.55, 50.85), "zone_class=28", {"ROUND FIR"}},
        {"just outside the circle", rectangle(6.45, 51.03, 6.55, 51.05), nullptr, {}},
        // Inside the half disc, north of its centre: only the arc bounds it.
        {"arc", rectangle(4.98, 49.2, 5.02, 49.25), nullptr, {"HALF DISC"}},
        {"south of the arc's chord", rectangle(4.98, 48.9, 5.02, 48.95), nullptr, {}},
        {"square and user square", rectangle(6.05, 49.55, 6.1, 49.6), nullptr, {"SQUARE", "USER SQUARE"}},
        {"FIRs only leave the squares", rectangle(6.05, 49.55, 6.1, 49.6), "zone_class=28", {}},
        {"east of the meridian", rectangle(179.6, -17.2, 179.8, -17.0), nullptr, {"DATE LINE"}},
        {"west of the meridian", rectangle(-179.8, -17.2, -179.6, -17.0), nullptr, {"DATE LINE"}},
        {"drawn on past 180", rectangle(180.1, -17.2, 180.3, -17.0), nullptr, {"DATE LINE"}},
        {"drawn on past -180", rectangle(-180.3, -17.2, -180.1, -17.0), nullptr, {"DATE LINE"}},
        {"beside it", rectangle(-179.4, -17.2, -179.2, -17.0), nullptr, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names(loader->zonesIntersectingPolygon(c.polygon, c.condition)), c.names) << c.what;
    EXPECT_TRUE(names(loader->zonesIntersectingPolygon(nullptr, nullptr)).empty());
    // Every column comes with the rows.
    BaseArray* rows = loader->zonesIntersectingPolygon(rectangle(6.45, 50.8, 6.55, 50.85), nullptr);
    ASSERT_EQ(rows->count(), 1u);
    EXPECT_STREQ(static_cast<BaseDictionary*>(rows->objectAtIndex(0))->stringForCStringKey("zone_country", nullptr)
                     ->cString(),
                 "test");
}

TEST_F(AirspacesLoaderTest, ZoneNamesByIdentifierAreBoundAndTakenInDatabaseOrder)
{
    BaseRef<AirspacesLoader> loader = makeLoader();
    struct Case {
        const char* identifier;
        const char* name;  // null: none
    } const cases[] = {
        {"SQ1", "SQUARE"},  // the folder's database comes before the user's
        {"NFFF", "DATE LINE"},  // only in the second database
        {"ELLX", "ROUND FIR"},
        {"XX' OR '1'='1", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        BaseString* name = loader->zoneNameForIdentifier(baseString(c.identifier));
        if (c.name) {
            ASSERT_NE(name, nullptr) << c.identifier;
            EXPECT_EQ(name->view(), c.name);
        } else {
            EXPECT_EQ(name, nullptr) << c.identifier;
        }
    }
    EXPECT_EQ(loader->zoneNameForIdentifier(nullptr), nullptr);
}

} // namespace
