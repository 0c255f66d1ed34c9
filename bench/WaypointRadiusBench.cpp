// Waypoints within a radius of a point, as the map's waypoint cache loads
// them: the loader's one-degree cell index (an IN list on "geoindex", then
// exact distances) against an SQLite R*Tree over the same rows (the box from
// the index, then the same exact distances). Two databases: the demo region
// and a dense synthetic world of 200,000 waypoints. Centres move between
// iterations over a fixed list.
#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "pelindor/aerodata/GeoUtilities.h"
#include "pelindor/aerodata/WaypointsLoader.h"
#include "platform/testing/TemporaryFolder.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/storage/StoragePaths.h"
#include "tools/waypoints_db/SyntheticWaypoints.h"
#include "tools/waypoints_db/WaypointsDatabaseWriter.h"

namespace {

struct Centre {
    double latitude, longitude;
};

// One database of each kind in its own folder, with an R*Tree copy of the
// waypoints' positions beside the loader's tables.
struct Fixture {
    explicit Fixture(std::vector<ToolWaypoint> waypoints)
    {
        std::string error;
        const std::string path = folder.file("waypoints.db");
        if (!WaypointsDatabaseWriter::writeBuiltIn(path, waypoints, 1, error))
            std::abort();
        sqlite3* raw = nullptr;
        sqlite3_open(path.c_str(), &raw);
        sqlite3_exec(raw,
                     "CREATE VIRTUAL TABLE waypoint_boxes USING rtree(id, min_lon, max_lon, min_lat, max_lat);"
                     "INSERT INTO waypoint_boxes SELECT id, waypoint_longitude, waypoint_longitude, waypoint_latitude, "
                     "waypoint_latitude FROM waypoints;",
                     nullptr, nullptr, nullptr);
        sqlite3_close(raw);
        BaseAutoreleasePool pool;
        StoragePaths::setWaypointsPath(BaseString::stringWithCString(folder.path().c_str()));
        loader = adoptRef(new WaypointsLoader(nullptr));
        StoragePaths::setWaypointsPath(nullptr);
        sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
        reference.reset(raw);
    }
    TemporaryFolder folder {"pelindor-waypoint-bench"};
    BaseRef<WaypointsLoader> loader;
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> reference {nullptr, sqlite3_close};
};

Fixture& demo()
{
    static Fixture fixture([] {
        const ToolBox box {6.0, 42.5, 9.0, 45.0};
        std::vector<ToolWaypoint> waypoints = SyntheticWaypoints::aerodromes(box);
        const std::vector<ToolWaypoint> points = SyntheticWaypoints::navigationPoints(box);
        waypoints.insert(waypoints.end(), points.begin(), points.end());
        return waypoints;
    }());
    return fixture;
}

Fixture& world()
{
    static Fixture fixture(SyntheticWaypoints::world(200000));
    return fixture;
}

const std::vector<Centre>& demoCentres()
{
    static const std::vector<Centre> centres = {{43.7, 7.3}, {43.9, 7.8}, {44.2, 6.9}, {43.5, 8.4}};
    return centres;
}

const std::vector<Centre>& worldCentres()
{
    static const std::vector<Centre> centres = {{46.5, 6.6}, {-33.9, 151.2}, {40.6, -73.8}, {64.1, -21.9}, {1.3, 103.9}};
    return centres;
}

constexpr double kRadiusNM = 50;

// The R*Tree answer: the rows in the box, then the exact distance and the
// mask as the loader applies them.
std::size_t referenceQuery(sqlite3* database, const Centre& c)
{
    const double dLat = kRadiusNM / 60, dLon = kRadiusNM / (60 * std::cos(c.latitude * M_PI / 180));
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(database,
                       "SELECT w.* FROM waypoint_boxes b JOIN waypoints w ON w.id = b.id WHERE b.max_lon >= ? AND "
                       "b.min_lon <= ? AND b.max_lat >= ? AND b.min_lat <= ?",
                       -1, &statement, nullptr);
    sqlite3_bind_double(statement, 1, c.longitude - dLon);
    sqlite3_bind_double(statement, 2, c.longitude + dLon);
    sqlite3_bind_double(statement, 3, c.latitude - dLat);
    sqlite3_bind_double(statement, 4, c.latitude + dLat);
    std::size_t kept = 0;
    const int columns = sqlite3_column_count(statement);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        // Every column read as text, as the loader's rows are.
        for (int i = 0; i < columns; ++i)
            benchmark::DoNotOptimize(sqlite3_column_text(statement, i));
        const double latitude = sqlite3_column_double(statement, 4), longitude = sqlite3_column_double(statement, 5);
        const int type = sqlite3_column_int(statement, 3);
        if (type < 26 && GeoUtilities::distanceBetween(c.latitude, c.longitude, latitude, longitude) <
                             kRadiusNM * 1852)
            ++kept;
    }
    sqlite3_finalize(statement);
    return kept;
}

void project(benchmark::State& state, Fixture& fixture, const std::vector<Centre>& centres)
{
    std::size_t next = 0, rows = 0;
    for (auto _ : state) {
        BaseAutoreleasePool pool;
        const Centre& c = centres[next++ % centres.size()];
        auto* found = new (0) BaseArray();
        fixture.loader->loadWaypointsInArea(c.latitude, c.longitude, kRadiusNM, 0x3ffffff, found);
        rows += found->count();
    }
    state.SetItemsProcessed(static_cast<int64_t>(rows));
}

void reference(benchmark::State& state, Fixture& fixture, const std::vector<Centre>& centres)
{
    std::size_t next = 0, rows = 0;
    for (auto _ : state)
        rows += referenceQuery(fixture.reference.get(), centres[next++ % centres.size()]);
    state.SetItemsProcessed(static_cast<int64_t>(rows));
}

void BM_WaypointRadiusDemo_Project(benchmark::State& state) { project(state, demo(), demoCentres()); }
void BM_WaypointRadiusDemo_Reference(benchmark::State& state) { reference(state, demo(), demoCentres()); }
void BM_WaypointRadiusWorld_Project(benchmark::State& state) { project(state, world(), worldCentres()); }
void BM_WaypointRadiusWorld_Reference(benchmark::State& state) { reference(state, world(), worldCentres()); }
BENCHMARK(BM_WaypointRadiusDemo_Project);
BENCHMARK(BM_WaypointRadiusDemo_Reference);
BENCHMARK(BM_WaypointRadiusWorld_Project);
BENCHMARK(BM_WaypointRadiusWorld_Reference);

}  // namespace

BENCHMARK_MAIN();
