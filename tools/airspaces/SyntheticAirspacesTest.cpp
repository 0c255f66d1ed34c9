#include "tools/airspaces/SyntheticAirspaces.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

#include "pelindor/aerodata/AirspaceDatabaseSchema.h"
#include "pelindor/aerodata/TNPParser.h"
#include "platform/testing/TemporaryFolder.h"
#include "tools/flight/FlightSimulator.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/sql/SQLWrapper.h"

namespace {

struct StoredZone {
    int zoneClass;
    std::string lower, upper;
    double minLon, minLat, maxLon, maxLat;
};

class SyntheticAirspacesTest : public ::testing::Test {
protected:
    std::string write(const std::string& name, const std::string& text)
    {
        const std::string path = folder.file(name);
        std::ofstream(path) << text;
        return path;
    }

    static std::string column(BaseDictionary* row, const char* name)
    {
        BaseString* value = row->stringForCStringKey(name, nullptr);
        return value ? std::string(value->view()) : "";
    }

    // The zones of a database by name.
    std::map<std::string, StoredZone> zonesOf(SQLWrapper* database)
    {
        BaseArray* rows = nullptr;
        EXPECT_TRUE(database->exec("SELECT * FROM zones", &rows));
        std::map<std::string, StoredZone> zones;
        for (BaseArray::ConstIterator it(rows); it; it.next()) {
            auto* row = static_cast<BaseDictionary*>(it.object());
            zones[column(row, "zone_name")] = {std::stoi(column(row, "zone_class")),     column(row, "zone_lower"),
                                               column(row, "zone_upper"),                std::stod(column(row, "zone_min_lon")),
                                               std::stod(column(row, "zone_min_lat")),   std::stod(column(row, "zone_max_lon")),
                                               std::stod(column(row, "zone_max_lat"))};
        }
        return zones;
    }

    BaseRef<SQLWrapper> open(const std::string& name)
    {
        return adoptRef(new SQLWrapper(BaseString::stringWithCString(folder.file(name).c_str()),
                                       0x6 | SQLWrapper::kOpenAtConstruction,
                                       AirspaceDatabaseSchema::airspaceDatabaseScript()));
    }

    TemporaryFolder folder {"pelindor-airspaces-tool"};
    BaseAutoreleasePool pool;
};

TEST_F(SyntheticAirspacesTest, BothFilesImportToTheSameZones)
{
    const SyntheticAirspaces::Files files = SyntheticAirspaces::make(0);
    const std::string openAir = write("airspaces.txt", files.openAir);
    std::string error;
    ASSERT_TRUE(SyntheticAirspaces::writeDatabase(openAir, folder.file("airspaces.db"), 1700000000, error)) << error;
    BaseRef<SQLWrapper> database = open("airspaces.db");
    BaseArray* bake = nullptr;
    ASSERT_TRUE(database->exec("SELECT timestamp FROM bake", &bake));
    ASSERT_EQ(bake->count(), 1u);
    EXPECT_EQ(column(static_cast<BaseDictionary*>(bake->objectAtIndex(0)), "timestamp"), "1700000000");

    BaseRef<SQLWrapper> twin = open("twin.db");
    TNPParser parser;
    ASSERT_TRUE(parser.parseFile(write("airspaces.air", files.tnp), twin.get(), "twin")) << parser.failureReason();

    const std::map<std::string, StoredZone> fromOpenAir = zonesOf(database.get()), fromTNP = zonesOf(twin.get());
    ASSERT_EQ(fromOpenAir.size(), files.zones.size());
    std::set<int> classes;
    std::size_t inTwin = 0;
    const SyntheticAirspaces::Region region = SyntheticAirspaces::kRegion;
    for (const SyntheticAirspaces::Zone& zone : files.zones) {
        EXPECT_NE(zone.name.find(" (synthetic, not for navigation)"), std::string::npos);
        const StoredZone& stored = fromOpenAir.at(zone.name);
        EXPECT_EQ(stored.zoneClass, zone.openAirClass) << zone.name;
        classes.insert(stored.zoneClass);
        // The demo region holds every zone, the circular FIR included.
        EXPECT_GE(stored.minLon, region.west) << zone.name;
        EXPECT_LE(stored.maxLon, region.east) << zone.name;
        EXPECT_GE(stored.minLat, region.south) << zone.name;
        EXPECT_LE(stored.maxLat, region.north) << zone.name;
        const auto twinZone = fromTNP.find(zone.name);
        if (zone.tnpClass < 0) {
            EXPECT_EQ(twinZone, fromTNP.end()) << zone.name << " has no TNP class and is dropped";
            continue;
        }
        ASSERT_NE(twinZone, fromTNP.end()) << zone.name;
        ++inTwin;
        EXPECT_EQ(twinZone->second.zoneClass, zone.tnpClass) << zone.name;
        EXPECT_EQ(twinZone->second.lower, stored.lower) << zone.name;
        EXPECT_EQ(twinZone->second.upper, stored.upper) << zone.name;
        // Whole seconds and whole-degree arc ends in TNP: within 300 m.
        EXPECT_NEAR(twinZone->second.minLon, stored.minLon, 3e-3) << zone.name;
        EXPECT_NEAR(twinZone->second.minLat, stored.minLat, 3e-3) << zone.name;
        EXPECT_NEAR(twinZone->second.maxLon, stored.maxLon, 3e-3) << zone.name;
        EXPECT_NEAR(twinZone->second.maxLat, stored.maxLat, 3e-3) << zone.name;
    }
    EXPECT_EQ(fromTNP.size(), inTwin);
    // Every class code the OpenAir tokens give, the unrecognised one too.
    EXPECT_EQ(classes, (std::set<int> {0, 1, 2, 3, 4, 5, 6, 7, 8, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28}));
}

TEST_F(SyntheticAirspacesTest, SizedFilesHoldThatManyZones)
{
    const SyntheticAirspaces::Files files = SyntheticAirspaces::make(150);
    ASSERT_EQ(files.zones.size(), 150u);
    std::string error;
    ASSERT_TRUE(SyntheticAirspaces::writeDatabase(write("many.txt", files.openAir), folder.file("many.db"), 0, error))
        << error;
    BaseRef<SQLWrapper> database = open("many.db");
    EXPECT_EQ(zonesOf(database.get()).size(), 150u) << "every name is its own";
}

// The demo flies the loop from Nice through the zones, not beside them.
TEST_F(SyntheticAirspacesTest, TheDemoLoopFlightCrossesTheZones)
{
    const SyntheticAirspaces::Files files = SyntheticAirspaces::make(0);
    std::string error;
    ASSERT_TRUE(SyntheticAirspaces::writeDatabase(write("airspaces.txt", files.openAir), folder.file("airspaces.db"), 0,
                                                  error))
        << error;
    BaseRef<SQLWrapper> database = open("airspaces.db");
    const std::map<std::string, StoredZone> zones = zonesOf(database.get());
    const SyntheticAirspaces::Region region = SyntheticAirspaces::kRegion;
    std::set<std::string> crossed;
    for (const FlightSample& s : FlightSimulator::fly(FlightPlan::demo(), 1.7e9, 10)) {
        EXPECT_GT(s.longitude, region.west);
        EXPECT_LT(s.longitude, region.east);
        EXPECT_GT(s.latitude, region.south);
        EXPECT_LT(s.latitude, region.north);
        for (const auto& [name, zone] : zones)
            if (s.longitude >= zone.minLon && s.longitude <= zone.maxLon && s.latitude >= zone.minLat
                && s.latitude <= zone.maxLat && zone.zoneClass != 28)
                crossed.insert(name);
    }
    // Beyond the FIR around them all: several zones of their own along the loop.
    EXPECT_GE(crossed.size(), 4u);
}

}  // namespace
