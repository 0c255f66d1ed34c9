#include "tools/waypoints_db/WaypointsDatabaseWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "pelindor/aerodata/WaypointDatabaseRestore.h"
#include "pelindor/aerodata/WaypointTypes.h"
#include "platform/testing/TemporaryFolder.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/testing/DatabaseFile.h"
#include "tools/flight/FlightPlan.h"
#include "tools/waypoints_db/AviationDataReader.h"
#include "tools/waypoints_db/SyntheticWaypoints.h"

namespace {

// The first column of every row of the query, joined by "|".
std::string column(const std::string& path, const char* sql)
{
    std::string joined;
    for (const std::string& text : columnTexts(path, sql))
        joined += (joined.empty() ? "" : "|") + text;
    return joined;
}

TEST(WaypointsDatabaseWriterTest, PublicAirfieldsBecomeRowsWithMaskedDetails)
{
    TemporaryFolder folder {"pelindor-waypoints-tool"};
    std::ofstream(folder.file("airfields.json"))
        << R"([{"identifier":"LFMN","type":"large_airport","name":"Nice Cote d'Azur","latitude":43.658,"longitude":7.215,
               "elevation":12,"country":"FR","runways":[{"leIdent":"04L","heIdent":"22R","length":9711,"width":148,
               "surface":"ASP","closed":false},{"leIdent":"04R","heIdent":"22L","length":8563,"width":148,
               "surface":"CON","closed":true}],"frequencies":[{"type":"TWR","description":"Tower","frequency":"118.700"}]},
              {"identifier":"GONE","type":"closed","latitude":43.6,"longitude":7.1},
              {"identifier":"FAR","type":"small_airport","latitude":48.0,"longitude":2.0},
              "not an object"])";
    std::vector<ToolWaypoint> waypoints;
    std::string error;
    ASSERT_TRUE(AviationDataReader::read(folder.file("airfields.json"), {6, 42.5, 9, 45}, {{"FR", "France"}},
                                         waypoints, error))
        << error;
    ASSERT_EQ(waypoints.size(), 1u);
    EXPECT_EQ(waypoints[0].country, "France");
    ASSERT_EQ(waypoints[0].runways.size(), 1u);  // the closed runway is left out
    const std::vector<ToolWaypoint> points = SyntheticWaypoints::navigationPoints({6, 42.5, 9, 45});
    waypoints.insert(waypoints.end(), points.begin(), points.end());

    const std::string path = folder.file("waypoints.db");
    ASSERT_TRUE(WaypointsDatabaseWriter::writeBuiltIn(path, waypoints, 1700000000, error)) << error;
    EXPECT_EQ(column(path, "SELECT timestamp FROM bake"), "1700000000");
    EXPECT_EQ(column(path, "SELECT main_runway_orientation || ' ' || geoindex FROM waypoints WHERE waypoint_id='LFMN'"),
              "40 " + std::to_string(geoIndexForPosition(43.658, 7.215)));
    EXPECT_EQ(column(path, "SELECT count(*) FROM waypoints WHERE waypoint_name NOT LIKE '%(not for navigation)'"), "1");

    BaseAutoreleasePool pool;
    auto* runway = dynamic_cast<BaseDictionary*>(decodeWaypointDataBlob(
        BaseString::stringWithCString(column(path, "SELECT data FROM runways").c_str())));
    ASSERT_NE(runway, nullptr);
    EXPECT_EQ(runway->intForCStringKey("len_ft", 0), 9711);
    EXPECT_EQ(runway->intForCStringKey("sfc_ty", 0), 1);
    auto* vor = dynamic_cast<BaseDictionary*>(decodeWaypointDataBlob(BaseString::stringWithCString(
        column(path, "SELECT data FROM waypoints WHERE waypoint_type=12").c_str())));
    ASSERT_NE(vor, nullptr);
    EXPECT_NE(vor->stringForCStringKey("waypoint_frequency", nullptr), nullptr);

    EXPECT_FALSE(AviationDataReader::read(folder.file("missing.json"), {}, {}, waypoints, error));
}

TEST(WaypointsDatabaseWriterTest, TheTemplateIsAnEmptyWaypointDatabaseWithZones)
{
    TemporaryFolder folder {"pelindor-waypoints-tool"};
    std::string error;
    ASSERT_TRUE(WaypointsDatabaseWriter::writeUserTemplate(folder.file("UserDatabase.sql"), error)) << error;
    EXPECT_TRUE(WaypointDatabaseRestore::isWaypointDatabaseFile(folder.file("UserDatabase.sql")));
    EXPECT_EQ(column(folder.file("UserDatabase.sql"),
                     "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"),
              "airports_frequencies|runways|waypoints|zones");
    EXPECT_EQ(column(folder.file("UserDatabase.sql"), "SELECT count(*) FROM waypoints"), "0");
}

TEST(WaypointsDatabaseWriterTest, SurfacesAndRunwayEndsAsTheReadersWantThem)
{
    const std::pair<const char*, int> surfaces[] = {{"ASP", 1},   {"Asphalt/gravel", 1}, {"CON", 2}, {"Concrete", 2},
                                                    {"GRS", 3},   {"grass", 3},         {"G", 3},   {"Erba", 3},
                                                    {"GRVL", 4},  {"GRE", 4},           {"water", 5}, {"UNK", 0},
                                                    {"", 0}};
    for (const auto& [text, code] : surfaces)
        EXPECT_EQ(AviationDataReader::surfaceCode(text), code) << text;
    EXPECT_EQ(AviationDataReader::orientationOf("09"), 90);
    EXPECT_EQ(AviationDataReader::orientationOf("27L"), 270);
    EXPECT_EQ(AviationDataReader::orientationOf("N"), 0);
    EXPECT_EQ(AviationDataReader::orientationOf("H1"), 0);
}

// The flight-event detector sees a landing only near an aerodrome: without
// the public list, the invented ones must still hold one where the demo
// flight starts and ends, and only when the box holds that place.
TEST(WaypointsDatabaseWriterTest, InventedAerodromesHoldOneWhereTheDemoFlightStartsAndEnds)
{
    const Aerodrome home = FlightPlan::demo().aerodrome;
    auto nearestMiles = [&](const std::vector<ToolWaypoint>& aerodromes) {
        double nearest = INFINITY;
        for (const ToolWaypoint& w : aerodromes) {
            const double north = (w.latitude - home.latitude) * 60;
            const double east = (w.longitude - home.longitude) * 60 * std::cos(home.latitude * M_PI / 180);
            nearest = std::min(nearest, std::hypot(north, east));
        }
        return nearest;
    };
    const std::vector<ToolWaypoint> demo = SyntheticWaypoints::aerodromes({6, 42.5, 9, 45});
    EXPECT_LT(nearestMiles(demo), 0.1);
    for (const ToolWaypoint& w : demo)
        EXPECT_NE(w.name.find("(not for navigation)"), std::string::npos) << w.identifier;
    EXPECT_GT(nearestMiles(SyntheticWaypoints::aerodromes({6.5, 45.5, 8.5, 46.5})), 30);
}

}  // namespace
