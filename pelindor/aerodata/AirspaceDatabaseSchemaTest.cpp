#include "pelindor/aerodata/AirspaceDatabaseSchema.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/testing/TemporaryFolder.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/sql/SQLWrapper.h"

namespace {

class AirspaceDatabaseSchemaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        database = adoptRef(new SQLWrapper(BaseString::stringWithCString(folder.file("airspaces.db").c_str()),
                                           0x6 | SQLWrapper::kOpenAtConstruction,
                                           AirspaceDatabaseSchema::airspaceDatabaseScript()));
    }

    ZoneRow zone(const char* name, double west, double south, double east, double north)
    {
        ZoneRow row;
        row.name = name;
        row.zoneClass = 4;
        row.lower = "SFC";
        row.upper = "FL 65";
        row.maxAltitude = 6500;
        row.minLongitude = west;
        row.minLatitude = south;
        row.maxLongitude = east;
        row.maxLatitude = north;
        return row;
    }

    std::set<std::string> namesInBox(double west, double south, double east, double north)
    {
        BaseAutoreleasePool pool;
        auto* parameters = new (0) BaseArray();
        const std::string sql = "SELECT zone_name FROM zones WHERE " +
                                AirspaceDatabaseSchema::boxOverlapCondition(west, south, east, north, parameters) +
                                ";";
        auto* rows = new (0) BaseArray();
        EXPECT_TRUE(database->execBound(sql.c_str(), parameters, rows)) << sql;
        std::set<std::string> names;
        for (BaseArray::ConstIterator it(rows); it; it.next())
            names.insert(std::string(
                static_cast<BaseDictionary*>(it.object())->stringForCStringKey("zone_name", nullptr)->view()));
        return names;
    }

    TemporaryFolder folder {"pelindor-airspace-schema"};
    BaseRef<SQLWrapper> database;
    BaseAutoreleasePool pool;
};

TEST_F(AirspaceDatabaseSchemaTest, InsertsEveryValueBound)
{
    // Quotes and SQL in any text stay text.
    ZoneRow row = zone("D'ALPHA", 5.9, 49.4, 6.3, 49.8);
    row.lower = "1000ft 'AGL";
    row.userTag = "x'); DELETE FROM zones; --";
    row.country = "import";
    row.custom = 1;
    row.identifier = "EL'1";
    row.polygon = "AAAA";
    row.labelLatitude = 49.6;
    row.labelLongitude = 6.1;
    ASSERT_TRUE(AirspaceDatabaseSchema::insertZone(database.get(), row));
    ASSERT_TRUE(AirspaceDatabaseSchema::insertZone(database.get(), zone("BRAVO", 5.0, 49.0, 5.5, 49.5)));

    auto* rows = new (0) BaseArray();
    ASSERT_TRUE(database->exec("SELECT * FROM zones ORDER BY id;", &rows));
    ASSERT_EQ(rows->count(), 2u);
    auto* first = static_cast<BaseDictionary*>(rows->objectAtIndex(0));
    const auto text = [&](BaseDictionary* r, const char* key) {
        BaseString* value = r->stringForCStringKey(key, nullptr);
        return value ? std::string(value->view()) : std::string("<null>");
    };
    EXPECT_EQ(text(first, "zone_name"), "D'ALPHA");
    EXPECT_EQ(text(first, "zone_lower"), "1000ft 'AGL");
    EXPECT_EQ(text(first, "user_tag"), "x'); DELETE FROM zones; --");
    EXPECT_EQ(text(first, "zone_identifier"), "EL'1");
    EXPECT_EQ(text(first, "zone_class"), "4");
    EXPECT_EQ(text(first, "zone_max_alt"), "6500");
    EXPECT_EQ(text(first, "custom"), "1");
    EXPECT_DOUBLE_EQ(first->doubleForCStringKey("label_lat", 0), 49.6);
    EXPECT_DOUBLE_EQ(first->doubleForCStringKey("zone_max_lon", 0), 6.3);
    EXPECT_EQ(first->intForCStringKey("geoindextl", 0), AirspaceDatabaseSchema::geoIndexForBox(5.9, 49.4, 6.3, 49.8));
    // Without a label or an identifier those columns stay NULL.
    auto* second = static_cast<BaseDictionary*>(rows->objectAtIndex(1));
    EXPECT_EQ(text(second, "label_lat"), "<null>");
    EXPECT_EQ(text(second, "zone_identifier"), "<null>");
}

TEST_F(AirspaceDatabaseSchemaTest, GeoIndexOfBoxCentres)
{
    struct Case {
        double west, south, east, north;
        int index;
    } const cases[] = {
        {-4.7, 0.3, -4.5, 0.5, 342},  // centre (-4.6, 0.4): the cell of +4.6 too
        {4.5, 0.3, 4.7, 0.5, 342},
        {7.8778, 46.9166, 8.1222, 47.0834, 486},  // 5 NM around 47 N 8 E
        {14.4, 0, 14.6, 0, 343},                  // 14.5 rounds away from zero to 15
        {-15.6, -25.6, -15.4, -25.4, 342 - 1 - 36 * 2},
        {179, 10, -179, 12, 342 + 18 + 36},  // split at ±180°: centre on the meridian
        {178, 10, -176, 12, 342 - 17 + 36},  // centre at -179
    };
    for (const Case& c : cases)
        EXPECT_EQ(AirspaceDatabaseSchema::geoIndexForBox(c.west, c.south, c.east, c.north), c.index)
            << c.west << " " << c.south;
}

TEST_F(AirspaceDatabaseSchemaTest, BoxQueriesMatchOverlapsOnBothSidesOfTheAntimeridian)
{
    for (const ZoneRow& row : {zone("CENTRAL", 5.0, 49.0, 6.0, 50.0), zone("EAST EDGE", 178.0, -20.0, 180.0, -18.0),
                               zone("WEST EDGE", -180.0, -20.0, -178.0, -18.0),
                               // Split at ±180°: from 179 E across the meridian to 179 W.
                               zone("ACROSS", 179.0, -20.0, -179.0, -18.0)})
        ASSERT_TRUE(AirspaceDatabaseSchema::insertZone(database.get(), row)) << row.name;

    using Names = std::set<std::string>;
    struct Case {
        const char* what;
        double west, south, east, north;
        Names names;
    } const cases[] = {
        {"inside", 5.5, 49.5, 5.6, 49.6, {"CENTRAL"}},
        {"touching edges only", 6.0, 50.0, 7.0, 51.0, {}},
        {"latitude band beside", 5.0, 50.0, 6.0, 51.0, {}},
        {"east of the meridian", 179.5, -19.5, 179.8, -19.0, {"EAST EDGE", "ACROSS"}},
        {"west of the meridian", -179.8, -19.5, -179.5, -19.0, {"WEST EDGE", "ACROSS"}},
        {"query across, cut at 180", 179.5, -19.5, 180.5, -19.0, {"EAST EDGE", "WEST EDGE", "ACROSS"}},
        {"query across from the west", -180.5, -19.5, -179.9, -19.0, {"EAST EDGE", "WEST EDGE", "ACROSS"}},
        {"split zone is not the whole world", 100.0, -19.5, 101.0, -19.0, {}},
        {"split zone seen from far west", -100.0, -19.5, -99.0, -19.0, {}},
        {"beyond the poles is clamped", -200.0, -100.0, 200.0, 100.0,
         {"CENTRAL", "EAST EDGE", "WEST EDGE", "ACROSS"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(namesInBox(c.west, c.south, c.east, c.north), c.names) << c.what;
}

} // namespace
