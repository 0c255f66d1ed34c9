// Terrain engine throughput: ground-height samples through the engine
// interface from a warm and from a cold tile cache, and the decoding of one
// elevation tile in each encoding. A peer engine takes about 3 µs per sample;
// the "reference_ns" counter carries that figure to scripts/bench.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "terrain_engine/elevation/ElevationGrid.h"
#include "terrain_engine/engine/TerrainEngineInterface.h"
#include "terrain_engine/space/TileGrid.h"
#include "platform/testing/TemporaryFolder.h"
#include "tools/terrain_package/ElevationEncoder.h"
#include "tools/terrain_package/PackageWriter.h"

namespace {

constexpr double kReferenceNanosecondsPerSample = 3000.0;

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
        layout.gridSize = 65;
        layout.levels = {{8, TileStorage::LevelContainer, 3}};
        layout.surface = GaussianSurface(400, {{7.25, 46.25, 2500, 0.08}, {7.1, 46.4, 900, 0.03}});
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

void Sample(benchmark::State& state, double west, double south, double size)
{
    Package& package = SharedPackage();
    std::mt19937 random(42);
    std::uniform_real_distribution<double> lon(west, west + size);
    std::uniform_real_distribution<double> lat(south, south + size);
    int64_t found = 0;
    for (auto _ : state) {
        float height = 0;
        found += ZR3SampleHeight(package.engine, package.sampler, lon(random), lat(random), 1, &height);
        benchmark::DoNotOptimize(height);
    }
    if (found != state.iterations())
        state.SkipWithError("a sample found no height");
    state.SetItemsProcessed(state.iterations());
    state.counters["reference_ns"] = kReferenceNanosecondsPerSample;
}

// Points inside one tile: every query is a cache hit.
void BM_SampleHeightWarm(benchmark::State& state)
{
    Sample(state, 7.2, 46.2, TileEdge(8) * 0.9);
}

// Points over the whole package: most queries read and decode a tile.
void BM_SampleHeightCold(benchmark::State& state)
{
    Sample(state, 7.0, 46.0, 0.5);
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

BENCHMARK(BM_SampleHeightWarm);
BENCHMARK(BM_SampleHeightCold);
BENCHMARK(BM_DecodeElevation)->DenseRange(0, kElevationEncodings - 1);

BENCHMARK_MAIN();
