// Terrain engine throughput: ground-height samples through the engine
// interface from a warm and from a cold tile cache, and the decoding of one
// elevation tile in each encoding. The samples' reference is the least any
// lookup of the same grid does: a bilinear interpolation in one plain array
// holding the package's whole grid, at the same points.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <vector>

#include "terrain_engine/elevation/ElevationGrid.h"
#include "terrain_engine/engine/TerrainEngineInterface.h"
#include "terrain_engine/space/TileGrid.h"
#include "platform/testing/TemporaryFolder.h"
#include "tools/terrain_package/ElevationEncoder.h"
#include "tools/terrain_package/PackageWriter.h"

namespace {

constexpr int kGridSize = 65;
constexpr int kLevel = 8;

// The package's surface.
Surface BenchSurface()
{
    return GaussianSurface(400, {{7.25, 46.25, 2500, 0.08}, {7.1, 46.4, 900, 0.03}});
}

// A level-8 package of 65 x 65 grids over half a degree square (144 tiles).
class Package
{
public:
    Package()
    {
        PackageSpec layout;
        layout.shortName = "BENCH";
        layout.west = 7.0;
        layout.south = 46.0;
        layout.east = 7.5;
        layout.north = 46.5;
        layout.gridSize = kGridSize;
        layout.levels = {{kLevel, TileStorage::LevelContainer, 3}};
        layout.surface = BenchSurface();
        header = WritePackage(folder.path(), layout);
        engine = ZR3NewEngine(1, 0, 6, 0);
        ZR3NewSpace(engine, header.c_str(), 1);
        sampler = ZR3NewSampler(engine, 2);
        ZR3SetSamplerLevel(engine, sampler, 8);
        ZR3AddSamplerSpace(engine, sampler, 0);
    }
    ~Package() { ZR3DelEngine(engine); }

    TemporaryFolder folder;
    std::string header;
    ZR3Handle engine;
    int sampler;
};

Package& SharedPackage()
{
    static Package package;
    return package;
}

// The package's grid in one plain array: the same nodes (tiles meet on
// multiples of the tile edge, each split in 64 steps) over the package's
// area, heights as floats.
class PlainGrid
{
public:
    PlainGrid()
    {
        Surface surface = BenchSurface();
        step_ = TileEdge(kLevel) / (kGridSize - 1);
        originLon_ = std::floor(7.0 / step_) * step_;
        originLat_ = std::floor(46.0 / step_) * step_;
        columns_ = static_cast<int>(std::ceil((7.5 - originLon_) / step_)) + 2;
        rows_ = static_cast<int>(std::ceil((46.5 - originLat_) / step_)) + 2;
        heights_.resize(static_cast<size_t>(columns_) * rows_);
        for (int j = 0; j < rows_; ++j) {
            for (int i = 0; i < columns_; ++i)
                heights_[static_cast<size_t>(j) * columns_ + i] =
                    static_cast<float>(surface(originLon_ + i * step_, originLat_ + j * step_));
        }
    }

    // False outside the grid.
    bool Height(double lon, double lat, float* height) const
    {
        double x = (lon - originLon_) / step_;
        double y = (lat - originLat_) / step_;
        int i = static_cast<int>(x);
        int j = static_cast<int>(y);
        if (x < 0 || y < 0 || i + 1 >= columns_ || j + 1 >= rows_)
            return false;
        double fx = x - i;
        double fy = y - j;
        const float* row = &heights_[static_cast<size_t>(j) * columns_ + i];
        double south = row[0] + (row[1] - row[0]) * fx;
        double north = row[columns_] + (row[columns_ + 1] - row[columns_]) * fx;
        *height = static_cast<float>(south + (north - south) * fy);
        return true;
    }

private:
    double step_;
    double originLon_;
    double originLat_;
    int columns_;
    int rows_;
    std::vector<float> heights_;
};

const PlainGrid& SharedPlainGrid()
{
    static PlainGrid grid;
    return grid;
}

// Heights at random points of the square, through `sample`.
template <class SampleHeight>
void Sample(benchmark::State& state, double west, double south, double size, SampleHeight sample)
{
    std::mt19937 random(42);
    std::uniform_real_distribution<double> lon(west, west + size);
    std::uniform_real_distribution<double> lat(south, south + size);
    int64_t found = 0;
    for (auto _ : state) {
        float height = 0;
        found += sample(lon(random), lat(random), &height);
        benchmark::DoNotOptimize(height);
    }
    if (found != state.iterations())
        state.SkipWithError("a sample found no height");
    state.SetItemsProcessed(state.iterations());
}

void SampleEngine(benchmark::State& state, double west, double south, double size)
{
    Package& package = SharedPackage();
    Sample(state, west, south, size, [&package](double lon, double lat, float* height) {
        return ZR3SampleHeight(package.engine, package.sampler, lon, lat, 1, height) != 0;
    });
}

void SamplePlainGrid(benchmark::State& state, double west, double south, double size)
{
    const PlainGrid& grid = SharedPlainGrid();
    Sample(state, west, south, size,
           [&grid](double lon, double lat, float* height) { return grid.Height(lon, lat, height); });
}

// Points inside one tile: every query is a cache hit.
constexpr double kWarmWest = 7.2;
constexpr double kWarmSouth = 46.2;

void SampleHeightWarm_Project(benchmark::State& state)
{
    SampleEngine(state, kWarmWest, kWarmSouth, TileEdge(kLevel) * 0.9);
}

void SampleHeightWarm_Reference(benchmark::State& state)
{
    SamplePlainGrid(state, kWarmWest, kWarmSouth, TileEdge(kLevel) * 0.9);
}

// Points over the whole package: most queries read and decode a tile.
void SampleHeightCold_Project(benchmark::State& state)
{
    SampleEngine(state, 7.0, 46.0, 0.5);
}

void SampleHeightCold_Reference(benchmark::State& state)
{
    SamplePlainGrid(state, 7.0, 46.0, 0.5);
}

void BM_DecodeElevation(benchmark::State& state)
{
    const int encoding = static_cast<int>(state.range(0));
    const int k = 65;
    const double step = TileEdge(8) / (k - 1);
    Surface surface = GaussianSurface(400, {{7.02, 46.02, 1500, 0.01}});
    std::vector<double> metres;
    for (int j = 0; j < k; ++j) {
        for (int i = 0; i < k; ++i)
            metres.push_back(surface(7.0 + i * step, 46.0 + j * step));
    }
    std::vector<uint8_t> block =
        EncodeElevationBlock({k, k, step, step, 7.0, 46.0}, EncodeElevationPayload(encoding, k, metres));
    ElevationGrid grid;
    for (auto _ : state) {
        DecodeElevationTile(grid, 0, 8, 0, 0, block.data(), block.size());
        benchmark::DoNotOptimize(grid.width);
    }
    if (!grid.HasSamples())
        state.SkipWithError("the tile did not decode");
    state.SetItemsProcessed(state.iterations() * k * k);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(block.size()));
    state.SetLabel("encoding " + std::to_string(encoding));
}

}  // namespace

BENCHMARK(SampleHeightWarm_Project);
BENCHMARK(SampleHeightWarm_Reference);
BENCHMARK(SampleHeightCold_Project);
BENCHMARK(SampleHeightCold_Reference);
BENCHMARK(BM_DecodeElevation)->DenseRange(0, kElevationEncodings - 1);

BENCHMARK_MAIN();
