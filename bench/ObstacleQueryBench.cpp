// The obstacle search around a point: the loader's Morton-range query (the
// Morton table of one level, the exact distance inside SQLite) against the
// same search through an SQLite R*Tree index over the same obstacles (the
// circle's bounding box from the index, the exact distance after it), both
// read through the base library's SQL wrapper. 200,000 invented obstacles
// over a 6° × 4° area; radii of 5 and 20 NM at random centres; both sides
// find the same obstacles.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "pelindor/aerodata/GeoUtilities.h"
#include "pelindor/aerodata/ObstacleDatabaseWriter.h"
#include "pelindor/aerodata/ObstaclesLoader.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/sql/SQLWrapper.h"
#include "qlx/storage/StoragePaths.h"

namespace {

constexpr int kObstacles = 200000;
constexpr double kWest = 5, kSouth = 44, kWidth = 6, kHeight = 4;
constexpr int kLevel = 7;
constexpr double kMetresPerNauticalMile = 1852;

struct Position {
    double latitude, longitude;
};

// The database, written once per process in a folder of its own.
class Fixture {
public:
    static Fixture& shared()
    {
        static Fixture fixture;
        return fixture;
    }

    bool ok = false;
    std::string folder, path;
    BaseUserDefaults* store = nullptr;
    BaseRef<ObstaclesLoader> loader;
    BaseRef<SQLWrapper> reference;

private:
    Fixture()
    {
        char pattern[] = "/tmp/pelindor-obstacle-bench-XXXXXX";
        if (!mkdtemp(pattern))
            return;
        folder = pattern;
        path = folder + "/bench.db";
        std::mt19937 random(17);
        std::uniform_real_distribution<double> unit(0, 1);
        std::vector<Position> positions(kObstacles);
        for (Position& position : positions)
            position = {kSouth + kHeight * unit(random), kWest + kWidth * unit(random)};
        {
            ObstacleDatabaseWriter writer(path, kLevel, kLevel, 1700000000.0);
            const bool written = writer.inTransaction([&] {
                for (int i = 0; i < kObstacles; ++i) {
                    const Position& p = positions[static_cast<std::size_t>(i)];
                    if (!writer.add(i + 1, 12, 600, 80,
                                    ObstacleDatabaseWriter::geometryBlob({{p.latitude, p.longitude, 600}}),
                                    {{p.latitude, p.longitude}}, {kLevel}))
                        return false;
                }
                return true;
            });
            if (!written)
                return;
        }
        BaseAutoreleasePool pool;
        reference = adoptRef(new SQLWrapper(BaseString::stringWithCString(path.c_str()), 0x2, nullptr));
        if (!reference->open()
            || !reference->exec("CREATE VIRTUAL TABLE obstacle_boxes USING rtree(id, min_lat, max_lat, min_lon, "
                                "max_lon)",
                                nullptr))
            return;
        // The boxes of points: each obstacle's own position.
        bool filled = reference->exec("BEGIN", nullptr);
        for (int i = 0; filled && i < kObstacles; ++i) {
            const Position& p = positions[static_cast<std::size_t>(i)];
            SQLTypedArgument box[] = {SQLTypedArgument::int64(i + 1), SQLTypedArgument::real(p.latitude),
                                      SQLTypedArgument::real(p.latitude), SQLTypedArgument::real(p.longitude),
                                      SQLTypedArgument::real(p.longitude)};
            filled = reference->query("INSERT INTO obstacle_boxes VALUES (?, ?, ?, ?, ?)", "LFFFF", box, 5);
        }
        if (!filled || !reference->exec("COMMIT", nullptr))
            return;
        StoragePaths::setObstaclesPath(BaseString::stringWithCString(folder.c_str()));
        store = new BaseUserDefaults(1);
        loader = adoptRef(new ObstaclesLoader(nullptr, store));
        ok = true;
    }
    ~Fixture()
    {
        if (loader)
            loader->stopObservingSettings();
        loader = BaseRef<ObstaclesLoader>();
        reference = BaseRef<SQLWrapper>();
        if (store)
            BaseObject::release(store);
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }
};

std::vector<Position> centres()
{
    std::mt19937 random(23);
    std::uniform_real_distribution<double> unit(0.1, 0.9);
    std::vector<Position> found(256);
    for (Position& centre : found)
        centre = {kSouth + kHeight * unit(random), kWest + kWidth * unit(random)};
    return found;
}

// The rows of the obstacles within the radius, through the R*Tree: the box
// around the circle, then the exact distance.
std::size_t referenceQuery(SQLWrapper* database, const Position& centre, double radiusNM)
{
    BaseAutoreleasePool pool;
    const double radius = radiusNM * kMetresPerNauticalMile;
    const double halfHeight = radius / GeoUtilities::kEarthRadius * 180 / M_PI;
    const double halfWidth = halfHeight / std::cos(centre.latitude * M_PI / 180);
    auto* found = new (0) BaseArray();
    SQLTypedArgument arguments[] = {SQLTypedArgument::real(centre.latitude + halfHeight),
                                    SQLTypedArgument::real(centre.latitude - halfHeight),
                                    SQLTypedArgument::real(centre.longitude + halfWidth),
                                    SQLTypedArgument::real(centre.longitude - halfWidth),
                                    SQLTypedArgument::objectValue(found)};
    if (!database->query("SELECT type, elevation, height, geometry, obstacles.id, min_lat, min_lon FROM obstacles "
                         "INNER JOIN obstacle_boxes ON obstacle_boxes.id = obstacles.id "
                         "WHERE min_lat <= ? AND max_lat >= ? AND min_lon <= ? AND max_lon >= ?;",
                         "FFFF:[[a*]*]", arguments, 5))
        return 0;
    std::size_t within = 0;
    for (uint32_t i = 0; i < found->count(); ++i) {
        auto* row = static_cast<BaseArray*>(found->objectAtIndex(i));
        const double latitude = static_cast<BaseNumber*>(row->objectAtIndex(5))->doubleValue();
        const double longitude = static_cast<BaseNumber*>(row->objectAtIndex(6))->doubleValue();
        within += GeoUtilities::distanceBetween(latitude, longitude, centre.latitude, centre.longitude) < radius;
    }
    return within;
}

void ObstaclesAround_Project(benchmark::State& state)
{
    Fixture& fixture = Fixture::shared();
    if (!fixture.ok) {
        state.SkipWithError("the obstacle database could not be written");
        return;
    }
    const std::vector<Position> points = centres();
    const double radiusNM = static_cast<double>(state.range(0));
    std::size_t i = 0, rows = 0;
    for (auto _ : state) {
        BaseAutoreleasePool pool;
        const Position& centre = points[i++ % points.size()];
        rows += fixture.loader->queryObstacles(centre.latitude, centre.longitude, radiusNM, 1)->count();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["rows"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
}

void ObstaclesAround_Reference(benchmark::State& state)
{
    Fixture& fixture = Fixture::shared();
    if (!fixture.ok) {
        state.SkipWithError("the obstacle database or its R*Tree could not be written");
        return;
    }
    const std::vector<Position> points = centres();
    const double radiusNM = static_cast<double>(state.range(0));
    std::size_t i = 0, rows = 0;
    for (auto _ : state)
        rows += referenceQuery(fixture.reference.get(), points[i++ % points.size()], radiusNM);
    state.SetItemsProcessed(state.iterations());
    state.counters["rows"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
}

BENCHMARK(ObstaclesAround_Project)->Arg(5)->Arg(20);
BENCHMARK(ObstaclesAround_Reference)->Arg(5)->Arg(20);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::AddCustomContext("reference", "the same search through an SQLite R*Tree index over the same obstacles");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
