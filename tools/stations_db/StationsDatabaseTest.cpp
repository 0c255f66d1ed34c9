#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pelindor/weather/WeatherStationsLoader.h"
#include "platform/testing/TemporaryFolder.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/storage/StoragePaths.h"
#include "qlx/testing/BaseStringText.h"
#include "tools/stations_db/StationsToolTestSupport.h"

namespace {

const std::vector<std::string> kColumns = {
    "id",          "waypoint_id",        "waypoint_name",      "waypoint_type",           "waypoint_latitude",
    "waypoint_longitude", "waypoint_elevation", "waypoint_country", "waypoint_state", "waypoint_channel",
    "waypoint_frequency", "main_runway_orientation", "weight", "geoindex", "custom", "user_tag", "data"};

// The database written into a temporary resources folder, read through the
// weather stations loader as the application reads it.
class StationsDatabaseTest : public ::testing::Test {
protected:
    void TearDown() override { StoragePaths::setResourcesPath(previousResources_.get()); }

    std::string database() const { return folder_.file("stations.sql"); }

    BaseRef<WeatherStationsLoader> makeLoader()
    {
        StoragePaths::setResourcesPath(baseString(folder_.path()));
        return adoptRef(new WeatherStationsLoader(nullptr));
    }

    static std::string column(BaseDictionary* row, const char* name)
    {
        auto* text = dynamic_cast<BaseString*>(row->objectForCStringKey(name));
        return text ? textOf(text) : "(null)";
    }

    // The rows as the sqlite3 tool prints them, one line each.
    std::vector<std::string> sqliteLines(const std::string& sql) const
    {
        CommandResult result = runCommand({"sqlite3", "-readonly", database(), sql});
        EXPECT_EQ(result.status, 0) << result.output;
        std::vector<std::string> lines;
        std::istringstream stream(result.output);
        for (std::string line; std::getline(stream, line);)
            lines.push_back(line);
        return lines;
    }

    BaseAutoreleasePool pool_;
    TemporaryFolder folder_ {"stations-db"};
    BaseRef<BaseString> previousResources_ = retainRef(StoragePaths::resourcesPath());
};

TEST_F(StationsDatabaseTest, SyntheticStationsFillTheWidenedDemoBoxAndReadBack)
{
    CommandResult written = writeStations(database(), {"--synthetic"});
    ASSERT_EQ(written.status, 0) << written.output;

    // The waypoint columns, in the order the waypoint tables have them.
    std::vector<std::string> names;
    for (const std::string& line : sqliteLines("SELECT name FROM pragma_table_info('waypoints');"))
        names.push_back(line);
    EXPECT_EQ(names, kColumns);

    BaseRef<WeatherStationsLoader> loader = makeLoader();
    BaseArray* rows = loader->loadStationsInArea(43.75, 7.5, 300);
    ASSERT_GT(rows->count(), 10u);
    EXPECT_EQ(sqliteLines("SELECT count(*) FROM waypoints;"), std::vector<std::string> {std::to_string(rows->count())});
    std::set<std::string> ids;
    for (BaseArray::ConstIterator it(rows); it; it.next()) {
        auto* row = static_cast<BaseDictionary*>(it.object());
        const double latitude = std::stod(column(row, "waypoint_latitude"));
        const double longitude = std::stod(column(row, "waypoint_longitude"));
        SCOPED_TRACE(column(row, "waypoint_id"));
        EXPECT_TRUE(latitude >= 42.5 && latitude <= 45.0 && longitude >= 6.0 && longitude <= 9.0);
        EXPECT_EQ(std::stoi(column(row, "geoindex")),
                  static_cast<int>(std::floor(latitude) * 360 + std::floor(longitude) + 32580));
        EXPECT_EQ(column(row, "waypoint_type"), "1");
        EXPECT_EQ(column(row, "waypoint_id").size(), 4u);
        ids.insert(column(row, "waypoint_id"));
    }
    EXPECT_EQ(ids.size(), rows->count()) << "station ids repeat";
    // Every part of the demo box has stations near it.
    EXPECT_GT(loader->loadStationsInArea(43.75, 7.5, 30)->count(), 0u);
}

TEST_F(StationsDatabaseTest, AirfieldsWithIcaoCodesInTheWidenedBoxBecomeStations)
{
    CommandResult written = writeStations(database(), {"--source", "testdata/airfields.json"});
    ASSERT_EQ(written.status, 0) << written.output;

    // Closed fields, balloon ports, fields without an ICAO code and fields
    // outside the box are left out; the box's edges are in it.
    EXPECT_EQ(sqliteLines("SELECT waypoint_id FROM waypoints ORDER BY waypoint_id;"),
              (std::vector<std::string> {"LFMD", "LFMN", "LFTW", "LIMG", "LNMC"}));

    struct Case {
        const char* id;
        const char* type;
        const char* orientation;
        const char* weight;
        const char* country;
    };
    const Case cases[] = {
        // The longest runway's lower end.
        {"LFMN", "1", "40", "3", "France"},
        // A closed runway does not count, however long.
        {"LIMG", "1", "90", "2", "Italy"},
        // A heliport's pad is no numbered runway.
        {"LNMC", "4", "0", "1", "Monaco"},
        {"LFMD", "1", "0", "2", "France"},
    };
    BaseRef<WeatherStationsLoader> loader = makeLoader();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        BaseDictionary* row = loader->stationWithIdentifier(baseString(c.id));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(column(row, "waypoint_type"), c.type);
        EXPECT_EQ(column(row, "main_runway_orientation"), c.orientation);
        EXPECT_EQ(column(row, "weight"), c.weight);
        EXPECT_EQ(column(row, "waypoint_country"), c.country);
        EXPECT_EQ(column(row, "custom"), "0");
    }
    EXPECT_EQ(column(loader->stationWithIdentifier(baseString("LFMN")), "waypoint_name"), "Nice-Côte d'Azur Airport");
    EXPECT_EQ(column(loader->stationWithIdentifier(baseString("LFMN")), "geoindex"), std::to_string(43 * 360 + 7 + 32580));
    // A name with LIKE's wildcards is found by its own text only.
    BaseArray* found = loader->searchStations(baseString("100% Field_"));
    ASSERT_EQ(found->count(), 1u);
    EXPECT_EQ(column(static_cast<BaseDictionary*>(found->objectAtIndex(0)), "waypoint_id"), "LFTW");
    EXPECT_EQ(loader->searchStations(baseString("E_ge"))->count(), 0u);
}

TEST_F(StationsDatabaseTest, WithoutTheAirfieldListTheToolAsksForSyntheticStations)
{
    CommandResult missing = writeStations(database(), {"--source", folder_.file("absent.json")});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.output.find("--synthetic"), std::string::npos) << missing.output;
    EXPECT_FALSE(std::filesystem::exists(database()));

    // Text that is no airfield list fails without leaving a database.
    std::ofstream(folder_.file("broken.json")) << "{\"airfields\": ";
    CommandResult broken = writeStations(database(), {"--source", folder_.file("broken.json")});
    EXPECT_EQ(broken.status, 1);
    EXPECT_NE(broken.output.find("cannot read"), std::string::npos) << broken.output;
    EXPECT_FALSE(std::filesystem::exists(database()));
}

TEST_F(StationsDatabaseTest, AWrittenDatabaseIsReplacedWhole)
{
    ASSERT_EQ(writeStations(database(), {"--synthetic"}).status, 0);
    ASSERT_EQ(writeStations(database(), {"--source", "testdata/airfields.json"}).status, 0);
    EXPECT_EQ(sqliteLines("SELECT count(*) FROM waypoints WHERE waypoint_id LIKE 'ZZ%';"),
              std::vector<std::string> {"0"});
    EXPECT_EQ(folder_.entries(), std::vector<std::string> {"stations.sql"});
}

} // namespace
