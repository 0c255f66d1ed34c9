// Views over synthetic 3D packages, shared by the tests of views and tiles
// (header only, not part of the engine).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "terrain_engine/engine/TerrainEngine.h"
#include "terrain_engine/engine/TerrainEngineInterface.h"
#include "platform/testing/TemporaryFolder.h"
#include "tools/terrain_package/PackageWriter.h"

constexpr uint32_t kDataUse = TILE_NORMALS | TILE_MESH | TILE_TEXTURE;

// 3D packages over a plane (which the meshes reproduce exactly) at the given
// levels (6 to 8 by default), attached in order with the data types the view
// uses of each (by default one package, using kDataUse). The view starts in
// mode 1 at quality 0 with a 5000 km horizon.
struct Scene {
    TemporaryFolder folder;
    Surface surface = RampSurface(500, 7.0, 46.0, 4000, -3000);
    ZR3Handle engine = nullptr;
    int view = -1;
    std::vector<int> spaces;
    szrViewCfg config{1, 0, 5000.0, 1, 0, 0, 0, 0, 15, 0, 0, 50.0f, 1, 3};

    explicit Scene(const std::vector<std::pair<std::string, uint32_t>>& packages = {{"SYN", kDataUse}},
                   const std::vector<int>& levels = {6, 7, 8})
    {
        engine = ZR3NewEngine(4, 1, 0, 0);
        view = ZR3NewView(engine);
        ZR3SetParam(engine, view, &config);
        for (const auto& [name, use] : packages) {
            PackageSpec layout;
            layout.shortName = name;
            layout.threeD = true;
            layout.surface = surface;
            layout.west = 6.95;
            layout.south = 45.95;
            layout.east = 7.15;
            layout.north = 46.15;
            for (int level : levels)
                layout.levels.push_back({level, TileStorage::Loose, 5});
            std::string header = WritePackage(folder.path(), layout);
            int space = ZR3NewSpace(engine, header.c_str(), 1);
            ZR3UseSpace(engine, view, space);
            ZR3SetSpaceUse(engine, view, space, 0xFF, use);
            spaces.push_back(space);
        }
    }
    ~Scene() { ZR3DelEngine(engine); }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    TerrainEngine& Engine() { return *static_cast<TerrainEngine*>(engine); }
    TerrainView& View() { return *Engine().GetView(view); }

    // Hands the options in config to the view.
    void Configure() { EXPECT_EQ(ZR3SetParam(engine, view, &config), 1); }

    // A camera looking 30 degrees down.
    void Camera(double lon, double lat, double altitude, uint32_t dataUse = kDataUse)
    {
        szrViewPrmIn in{};
        in.m_dG = lon;
        in.m_dL = lat;
        in.m_dInA = altitude;
        in.m_dP = -30;
        in.m_dRes2D = 1;
        in.m_uiDataUse = dataUse;
        ZR3SetView(engine, view, &in);
    }

    // An image of the map modes: its centre, scale and size.
    void Map(double lon, double lat, double metresPerPixel, int width, int height, uint32_t dataUse)
    {
        szrViewPrmIn in{};
        in.m_dG = lon;
        in.m_dL = lat;
        in.m_dRes2D = metresPerPixel;
        in.m_iWidth2D = width;
        in.m_iHeight2D = height;
        in.m_uiDataUse = dataUse;
        ZR3SetView(engine, view, &in);
    }
};

using Drawn = std::vector<std::tuple<int, int, int, uint32_t>>;

// The tiles the draw list says to draw: identity and what they carry.
inline Drawn DrawList(Scene& scene, std::vector<szrViewTile>* records = nullptr)
{
    Drawn drawn;
    int cursor = -1;
    static szrViewTile record;
    while (ZR3GetDrawList(scene.engine, scene.view, &record, &cursor, nullptr, 0, 0)) {
        if (!record.draw)
            continue;
        drawn.emplace_back(record.level, record.x, record.y, record.flags & (TILE_MESH | TILE_TEXTURE | TILE_NORMALS));
        if (records)
            records->push_back(record);
    }
    return drawn;
}

using Cells = std::vector<std::tuple<int, int, int>>;

// Every cell the view holds a tile for, drawn or not, in order.
inline Cells HeldCells(Scene& scene)
{
    Cells cells;
    int cursor = -1;
    static szrViewTile record;
    while (ZR3GetDrawList(scene.engine, scene.view, &record, &cursor, nullptr, 0, 0))
        cells.emplace_back(record.level, record.x, record.y);
    std::sort(cells.begin(), cells.end());
    EXPECT_EQ(static_cast<int>(cells.size()), scene.View().TilesInUse());
    return cells;
}

// Frames until the draw list stops changing.
inline Drawn Settle(Scene& scene, int pushMode)
{
    Drawn last;
    for (int frame = 0; frame < 40; ++frame) {
        ZR3PreRender(scene.engine, scene.view, pushMode);
        scene.View().WaitIdle();
        Drawn now = DrawList(scene);
        if (frame > 2 && now == last)
            return now;
        last = now;
    }
    ADD_FAILURE() << "the draw list did not settle";
    return last;
}
