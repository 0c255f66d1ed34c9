// The airspace area cache as the map centre moves along the demo flight: the
// scripted loop of tools/flight, moved onto the invented airspaces of
// tools/airspaces (5,000 zones), asks the cache for a 20 NM view every
// second of flight; each request the covered box does not hold reloads the
// zones (database query, rows, class and altitude filter). The reference is
// the floor under one reload: the same box query through SQLite's C
// interface, reading every column of each row and keeping nothing.
#include <benchmark/benchmark.h>

#include <sqlcipher/sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "pelindor/aerodata/AirspaceDatabaseSchema.h"
#include "pelindor/aerodata/AirspacesCache.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/storage/StoragePaths.h"
#include "tools/airspaces/SyntheticAirspaces.h"
#include "tools/flight/FlightSimulator.h"

namespace {

namespace fs = std::filesystem;

constexpr int kZones = 5000;
constexpr double kViewRadiusNM = 20;
// The airspaces' region centre, where the loop's aerodrome is moved to.
constexpr double kRegionLatitude = (SyntheticAirspaces::kRegion.south + SyntheticAirspaces::kRegion.north) / 2,
                 kRegionLongitude = (SyntheticAirspaces::kRegion.west + SyntheticAirspaces::kRegion.east) / 2;

struct Centre {
    double latitude, longitude;
};

// The database and the moved track, made once.
class ReloadFixture {
public:
    ReloadFixture()
    {
        std::string pattern = (fs::temp_directory_path() / "pelindor-cachereloadbench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        folder_ = pattern;
        const std::string openAir = (folder_ / "airspaces.txt").string();
        std::ofstream(openAir) << SyntheticAirspaces::make(kZones).openAir;
        std::string error;
        if (!SyntheticAirspaces::writeDatabase(openAir, database(), 0, error))
            std::abort();
        const FlightPlan plan = FlightPlan::demo();
        for (const FlightSample& sample : FlightSimulator::fly(plan, 0, 1.0))
            track_.push_back({sample.latitude - plan.aerodrome.latitude + kRegionLatitude,
                              sample.longitude - plan.aerodrome.longitude + kRegionLongitude});
    }
    ~ReloadFixture() { fs::remove_all(folder_); }

    std::string folder() const { return folder_.string(); }
    std::string database() const { return (folder_ / "airspaces.db").string(); }
    const std::vector<Centre>& track() const { return track_; }

private:
    fs::path folder_;
    std::vector<Centre> track_;
};

ReloadFixture& fixture()
{
    static ReloadFixture made;
    return made;
}

// Flies the track once with a new cache over `settings`; gives the boxes it
// loaded, in order.
std::vector<AreaCacheBox> flyTrack(BaseUserDefaults* settings)
{
    BaseAutoreleasePool pool;
    // Private: no announcements to a main loop nobody runs here.
    BaseRef<AirspacesCache> cache = adoptRef(new AirspacesCache(true, true, 0, settings));
    std::vector<AreaCacheBox> loaded;
    for (const Centre& centre : fixture().track()) {
        cache->updateWithCenter(centre.latitude, centre.longitude, kViewRadiusNM);
        const AreaCacheBox box = cache->box();
        if (loaded.empty() || box.minLongitude != loaded.back().minLongitude
            || box.minLatitude != loaded.back().minLatitude || box.width != loaded.back().width)
            loaded.push_back(box);
    }
    cache->stopObservingSettings();
    return loaded;
}

// The boxes one flight loads, for the reference to query.
const std::vector<AreaCacheBox>& loadedBoxes()
{
    static const std::vector<AreaCacheBox> boxes = [] {
        StoragePaths::setAirspacesPath(BaseString::stringWithCString(fixture().folder().c_str()));
        BaseRef<BaseUserDefaults> settings = adoptRef(new BaseUserDefaults(1));
        std::vector<AreaCacheBox> flown = flyTrack(settings.get());
        StoragePaths::setAirspacesPath(nullptr);
        return flown;
    }();
    return boxes;
}

void AirspaceCacheReload_Project(benchmark::State& state)
{
    ReloadFixture& made = fixture();
    StoragePaths::setAirspacesPath(BaseString::stringWithCString(made.folder().c_str()));
    BaseRef<BaseUserDefaults> settings = adoptRef(new BaseUserDefaults(1));
    std::size_t reloads = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        reloads = flyTrack(settings.get()).size();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    StoragePaths::setAirspacesPath(nullptr);
    state.counters["reloads_per_flight"] = double(reloads);
    state.counters["track_points"] = double(made.track().size());
}

void AirspaceCacheReload_Reference(benchmark::State& state)
{
    sqlite3* database = nullptr;
    if (sqlite3_open_v2(fixture().database().c_str(), &database, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        state.SkipWithError("the database did not open");
        return;
    }
    const std::vector<AreaCacheBox>& boxes = loadedBoxes();
    long long rows = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (const AreaCacheBox& box : boxes) {
            std::vector<double> values;
            const std::string sql = "SELECT * FROM zones WHERE "
                + AirspaceDatabaseSchema::boxOverlapCondition(box.minLongitude, box.minLatitude, box.minLongitude + box.width,
                                                              box.minLatitude + box.height,
                                                              values, "?");
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(database, sql.c_str(), -1, &statement, nullptr);
            for (std::size_t i = 0; i < values.size(); ++i)
                sqlite3_bind_double(statement, int(i + 1), values[i]);
            while (sqlite3_step(statement) == SQLITE_ROW) {
                for (int column = 0; column < sqlite3_column_count(statement); ++column)
                    benchmark::DoNotOptimize(sqlite3_column_blob(statement, column));
                ++rows;
            }
            sqlite3_finalize(statement);
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    sqlite3_close(database);
    state.counters["reloads_per_flight"] = double(boxes.size());
    state.counters["rows_per_flight"] = benchmark::Counter(double(rows) / double(state.iterations()));
}

BENCHMARK(AirspaceCacheReload_Project)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(AirspaceCacheReload_Reference)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
