// Terrain height point queries per second through the elevation sampler (the
// shared sampler's path: its lock, the engine interface, the tile cache and
// the bilinear sampling of a decoded grid) against a bilinear lookup in one
// raw float array holding the same level 8 grid. Two rows: points in order
// along a line (a profile pass, mostly tile cache hits) and points spread
// over the whole package (most queries read and decode a tile).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "pelindor/terrain/ElevationSampler.h"
#include "pelindor/terrain/TerrainFoldersTestSupport.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "terrain_engine/space/TileGrid.h"

namespace {

constexpr int kGridSize = 65;

// A level 8 package of 65 x 65 grids over half a degree square, installed in
// temporary folders, and the same samples as one array.
class Package {
public:
    Package()
    {
        const double area[4] = {7.0, 46.0, 7.5, 46.5};
        layout = TerrainFoldersTestSupport::elevationPackage(
            "BENCH", area, GaussianSurface(400, {{7.25, 46.25, 2500, 0.08}, {7.1, 46.4, 900, 0.03}}));
        layout.gridSize = kGridSize;
        folders.install(layout);
        sampler = adoptRef(new ElevationSampler(1));

        // The package's tiles run from whole tile edges below the area to
        // whole tile edges above it; neighbouring tiles share their edge samples.
        const double e = TileEdge(8);
        west = std::floor((area[0] + 180.0) / e) * e - 180.0;
        south = std::floor((area[1] + 90.0) / e) * e - 90.0;
        const int columns = static_cast<int>(std::ceil((area[2] + 180.0) / e) - std::floor((area[0] + 180.0) / e));
        const int rows = static_cast<int>(std::ceil((area[3] + 90.0) / e) - std::floor((area[1] + 90.0) / e));
        step = e / (kGridSize - 1);
        width = columns * (kGridSize - 1) + 1;
        height = rows * (kGridSize - 1) + 1;
        for (int j = 0; j < height; ++j) {
            for (int i = 0; i < width; ++i)
                grid.push_back(static_cast<float>(layout.surface(west + i * step, south + j * step)));
        }
    }

    // The reference: bilinear between the four samples around the point.
    float lookup(double longitude, double latitude) const
    {
        const double x = (longitude - west) / step, y = (latitude - south) / step;
        const int i = std::min(static_cast<int>(x), width - 2), j = std::min(static_cast<int>(y), height - 2);
        const float fx = static_cast<float>(x - i), fy = static_cast<float>(y - j);
        const float* row = &grid[static_cast<size_t>(j) * static_cast<size_t>(width) + static_cast<size_t>(i)];
        const float below = row[0] + (row[1] - row[0]) * fx;
        const float above = row[width] + (row[width + 1] - row[width]) * fx;
        return below + (above - below) * fy;
    }

    BaseAutoreleasePool pool;
    TerrainFoldersTestSupport folders;
    PackageSpec layout;
    BaseRef<ElevationSampler> sampler;
    std::vector<float> grid;
    double west = 0, south = 0, step = 0;
    int width = 0, height = 0;
};

Package& sharedPackage()
{
    static Package package;
    return package;
}

// Row 0: points in order along a diagonal of the package, as a profile pass
// asks for them; row 1: points at random over the whole package.
std::vector<std::pair<double, double>> points(int row)
{
    std::vector<std::pair<double, double>> all(4096);
    std::mt19937 random(42);
    std::uniform_real_distribution<double> longitude(7.0, 7.5), latitude(46.0, 46.5);
    for (size_t i = 0; i < all.size(); ++i) {
        const double f = static_cast<double>(i) / static_cast<double>(all.size());
        all[i] = row == 0 ? std::pair {7.02 + 0.46 * f, 46.02 + 0.46 * f} : std::pair {longitude(random), latitude(random)};
    }
    return all;
}

template <class Query>
void run(benchmark::State& state, Query query)
{
    const std::vector<std::pair<double, double>> all = points(static_cast<int>(state.range(0)));
    size_t next = 0;
    int64_t missing = 0;
    for (auto _ : state) {
        const auto& [longitude, latitude] = all[next++ % all.size()];
        const float h = query(longitude, latitude);
        missing += h == ElevationSampler::kNoElevation;
        benchmark::DoNotOptimize(h);
    }
    if (missing)
        state.SkipWithError("a query found no height");
    state.SetItemsProcessed(state.iterations());
}

void Elevation_Project(benchmark::State& state)
{
    ElevationSampler* sampler = sharedPackage().sampler;
    run(state, [sampler](double longitude, double latitude) { return sampler->elevationAt(latitude, longitude); });
}

void Elevation_Reference(benchmark::State& state)
{
    Package& package = sharedPackage();
    // Both sides must hold the same grid for the ratio to mean anything.
    for (const auto& [longitude, latitude] : points(static_cast<int>(state.range(0)))) {
        if (std::fabs(package.lookup(longitude, latitude) - package.sampler->elevationAt(latitude, longitude)) > 0.01f) {
            state.SkipWithError("the array and the package disagree");
            return;
        }
    }
    run(state, [&package](double longitude, double latitude) { return package.lookup(longitude, latitude); });
}

}  // namespace

BENCHMARK(Elevation_Project)->Arg(0)->Arg(1);
BENCHMARK(Elevation_Reference)->Arg(0)->Arg(1);

BENCHMARK_MAIN();
