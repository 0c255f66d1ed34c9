#include <gtest/gtest.h>

#include <string>

#include "terrain_engine/engine/TerrainEngine.h"
#include "terrain_engine/engine/TerrainEngineInterface.h"
#include "terrain_engine/space/TileGrid.h"
#include "terrain_engine/terrain/CzrTile.h"
#include "terrain_engine/testing/TemporaryFolder.h"
#include "tools/terrain_package/PackageWriter.h"

namespace {

// Tiles taken outside any view, over one 3D package at levels 5 and 6 whose
// every data type is used; each is served at once on the test's thread.
class CzrTileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PackageSpec layout;
        layout.threeD = true;
        layout.surface = RampSurface(500, 7.0, 46.0, 4000, -3000);
        layout.west = 6.95;
        layout.south = 45.95;
        layout.east = 7.15;
        layout.north = 46.15;
        layout.levels = {{5, TileStorage::Loose, 5}, {6, TileStorage::Loose, 5}};
        const std::string header = WritePackage(folder.Path(), layout);
        space = ZR3NewSpace(handle, header.c_str(), 1);
        ASSERT_EQ(space, 0);
        uses.uses.push_back({Engine().GetSpace(space), 0xF, {-1, -1, -1, -1}});
        context.engine = &Engine();
        context.uses = &uses;
    }
    void TearDown() override { ZR3DelEngine(handle); }

    TerrainEngine& Engine() { return *static_cast<TerrainEngine*>(handle); }

    // The tile of view 0 for the cell of that level under the package's centre.
    void Take(CzrTile& tile, int level)
    {
        tile.Reset();
        tile.desc.view = 0;
        tile.desc.level = level;
        ASSERT_TRUE(TileFromLonLat(7.05, 46.05, level, &tile.desc.x, &tile.desc.y));
        tile.context = &context;
        tile.ClearDone();
    }

    int Serve(CzrTile& tile, uint32_t requests)
    {
        tile.ClearDone();
        tile.pending = requests;
        return Engine().Loader().Push(&tile, 0);
    }

    TemporaryFolder folder;
    ZR3Handle handle = ZR3NewEngine(1, 0, 0, 0);
    int space = -1;
    SpaceUseList uses;
    TileContext context;
};

// With the view adapting its normals to its mode, a coarse normal map decoded
// for the other side of mode 3 (the flat map) is dropped so that it is
// decoded again for the view's mode; any other normal map stays.
TEST_F(CzrTileTest, NormalMapsOfTheOtherModeAreDroppedWhenTheViewAdapts)
{
    struct Case {
        int level;
        bool decodedForFlatMap;
        int mode;
        bool normalAdapt;
        bool kept;
    } cases[] = {
        {5, true, 2, true, false},  {5, false, 3, true, false}, {5, true, 3, true, true},
        {5, false, 0, true, true},  {5, true, 2, false, true},  {6, true, 2, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << ", flat map " << c.decodedForFlatMap << ", mode "
                                        << c.mode << ", adapt " << c.normalAdapt);
        CzrTile tile;
        Take(tile, c.level);
        context.flatMapMode = c.decodedForFlatMap;
        ASSERT_EQ(Serve(tile, TILE_NORMALS | TILE_MESH), 1);
        ASSERT_TRUE(tile.normalMap && tile.normalMap->IsLoaded());
        EXPECT_EQ(tile.normalMap->IsAdapted(), c.decodedForFlatMap && c.level < 6);

        tile.TrimRequests(TILE_NORMALS | TILE_MESH, c.mode, c.normalAdapt);
        EXPECT_EQ(tile.Has(TILE_NORMALS), c.kept);
        EXPECT_EQ(tile.normalMap != nullptr, c.kept);
        EXPECT_TRUE(tile.Has(TILE_MESH));
        if (c.kept)
            continue;
        // Asked again, it is decoded for the view's mode.
        context.flatMapMode = c.mode == 3;
        ASSERT_EQ(Serve(tile, TILE_NORMALS), 1);
        ASSERT_TRUE(tile.normalMap && tile.normalMap->IsLoaded());
        EXPECT_EQ(tile.normalMap->IsAdapted(), c.mode == 3);
        tile.TrimRequests(TILE_NORMALS | TILE_MESH, c.mode, c.normalAdapt);
        EXPECT_TRUE(tile.Has(TILE_NORMALS));
    }
}

}  // namespace
