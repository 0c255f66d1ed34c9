// 3D frame preparation of the terrain engine: frames per second of
// preparation alone for a camera flying a fixed path over a synthetic 3D
// package, with every tile decoded anew (cold) and with the tiles kept from
// the previous pass (warm); and the decoding throughput of texture and mesh tiles.
#include <benchmark/benchmark.h>

#include <cmath>

#include "terrain_engine/elevation/ElevationGrid.h"
#include "terrain_engine/engine/EngineTables.h"
#include "terrain_engine/engine/TerrainEngineInterface.h"
#include "terrain_engine/mesh/MeshTile.h"
#include "terrain_engine/mesh/TileMesh.h"
#include "terrain_engine/space/TileGrid.h"
#include "platform/testing/TemporaryFolder.h"
#include "terrain_engine/texture/TextureTile.h"
#include "tools/terrain_package/MeshEncoder.h"
#include "tools/terrain_package/PackageWriter.h"
#include "tools/terrain_package/TextureEncoder.h"

namespace {

constexpr int kPathFrames = 64;

// Levels 6 to 9 over a third of a degree, meshes over 33 x 33 grids.
struct Package {
    Package()
    {
        PackageSpec layout;
        layout.shortName = "FLY";
        layout.threeD = true;
        layout.west = 7.0;
        layout.south = 46.0;
        layout.east = 7.35;
        layout.north = 46.35;
        layout.gridSize = 33;
        layout.textureSize = 64;
        for (int level : {6, 7, 8, 9})
            layout.levels.push_back({level, TileStorage::LevelContainer, 5});
        layout.surface = GaussianSurface(400, {{7.2, 46.2, 2500, 0.08}, {7.1, 46.3, 900, 0.03}});
        header = WritePackage(folder.path(), layout);
    }
    TemporaryFolder folder;
    std::string header;
};

const Package& SharedPackage()
{
    static const Package package;
    return package;
}

struct Flight {
    ZR3Handle engine;
    int view;

    Flight()
    {
        engine = ZR3NewEngine(1, 1, 0, 0);
        int space = ZR3NewSpace(engine, SharedPackage().header.c_str(), 1);
        view = ZR3NewView(engine);
        szrViewCfg config{1, 50, 60.0, 1, 0, 0, 0, 0, 15, 0, 0, 50.0f, 1, 3};
        ZR3SetParam(engine, view, &config);
        ZR3UseSpace(engine, view, space);
        ZR3SetSpaceUse(engine, view, space, 0xFF, 0x2 | 0x4 | 0x8);
    }
    ~Flight() { ZR3DelEngine(engine); }

    // A frame at step i of a straight climb across the package, fully decoded at once.
    void Frame(int i)
    {
        szrViewPrmIn in{};
        in.m_dG = 7.05 + 0.25 * i / kPathFrames;
        in.m_dL = 46.05 + 0.2 * i / kPathFrames;
        in.m_dInA = 1500 + 10 * i;
        in.m_dH = 45;
        in.m_dP = -20;
        in.m_dRes2D = 1;
        in.m_uiDataUse = 0x2 | 0x4 | 0x8;
        ZR3SetView(engine, view, &in);
        ZR3PreRender(engine, view, 0);
    }
};

void FramePreparationCold(benchmark::State& state)
{
    int frames = 0;
    for (auto _ : state) {
        Flight flight;
        for (int i = 0; i < kPathFrames; ++i, ++frames)
            flight.Frame(i);
    }
    state.counters["frames_per_s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
}
BENCHMARK(FramePreparationCold)->Unit(benchmark::kMillisecond);

void FramePreparationWarm(benchmark::State& state)
{
    Flight flight;
    for (int i = 0; i < kPathFrames; ++i)
        flight.Frame(i);
    int frames = 0;
    for (auto _ : state) {
        // Back and forth along the path: the tiles are already held.
        const int i = frames % (2 * kPathFrames);
        flight.Frame(i < kPathFrames ? i : 2 * kPathFrames - 1 - i);
        ++frames;
    }
    state.counters["frames_per_s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
}
BENCHMARK(FramePreparationWarm);

void TextureDecode(benchmark::State& state)
{
    static const EngineTables tables;
    TexturePlacement place;
    place.cx = place.cy = 128;
    const bool compressed = state.range(0) != 0;
    TextureSamples image = RampTexture(256, 256, 20, false);
    const std::vector<uint8_t> payload =
        compressed ? EncodeDctTexture(place, image, {2, true, false, false}) : EncodeRawTexture(place, image);
    TextureTile tile;
    for (auto _ : state) {
        tile.Assign(0, 9, 1, 1);
        tile.Load(payload.data(), payload.size(), tables, nullptr, nullptr);
        benchmark::DoNotOptimize(tile.pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * 256 * 256);
    state.SetLabel(compressed ? "DCT, Huffman" : "raw");
}
BENCHMARK(TextureDecode)->Arg(0)->Arg(1);

void MeshDecode(benchmark::State& state)
{
    const int k = 65, level = 9, x = 8616, y = 6226;
    double b[4];
    TileBounds(level, x, y, b);
    double step;
    const std::vector<double> metres = SampleCell(
        [](double lon, double lat) { return 500 + 300 * std::sin(lon * 1000) * std::cos(lat * 800); }, b, k, &step);
    const GridGeometry geometry{k, k, step, step, b[0], b[1]};
    const std::vector<uint8_t> bytes = EncodeLatticeBlock(geometry, metres, 1, EncodeElevationPayload(5, k, metres));
    ElevationGrid grid;
    DecodeElevationTile(grid, 0, level, x, y, bytes.data(), bytes.size());
    TileMesh built;
    for (auto _ : state) {
        BuildTileMesh(built, 0, level, x, y, bytes.data(), bytes.size(), level, x, y, &grid, 2.0f, true, false,
                      nullptr, nullptr);
        benchmark::DoNotOptimize(built.vertices.Count());
    }
    state.SetItemsProcessed(state.iterations() * built.vertices.Count());
}
BENCHMARK(MeshDecode);

}  // namespace

BENCHMARK_MAIN();
