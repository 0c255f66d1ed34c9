#include <gtest/gtest.h>

#include <string>

#include "terrain_engine/engine/TerrainEngine.h"
#include "terrain_engine/engine/TerrainEngineInterface.h"
#include "terrain_engine/space/TileGrid.h"
#include "terrain_engine/terrain/CzrTile.h"
#include "platform/testing/TemporaryFolder.h"
#include "tools/terrain_package/PackageWriter.h"

namespace {

constexpr uint32_t kAllData = TILE_ELEVATION | TILE_NORMALS | TILE_MESH | TILE_TEXTURE | TILE_BOUNDS | TILE_IMAGE;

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
        const std::string header = WritePackage(folder.path(), layout);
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

// A tile goes from free to holding what was asked of it, keeps only what the
// view still uses, and is free again once released.
TEST_F(CzrTileTest, ServesItsRequestsKeepsWhatIsStillUsedAndIsFreedOnRelease)
{
    CzrTile tile;
    EXPECT_TRUE(tile.IsFree());
    EXPECT_EQ(tile.GetKey0(), -1);
    EXPECT_EQ(tile.pending | tile.serving | tile.present, 0u);

    Take(tile, 6);
    EXPECT_FALSE(tile.IsFree());
    EXPECT_EQ(tile.GetKey0(), 0);
    EXPECT_EQ(tile.GetKey1(), 6);
    ASSERT_EQ(Serve(tile, kAllData), 1);
    EXPECT_EQ(tile.pending, 0u);
    EXPECT_EQ(tile.serving, 0u);
    EXPECT_EQ(tile.present, kAllData);
    ASSERT_NE(tile.elevation, nullptr);
    EXPECT_TRUE(tile.elevation->HasSamples());
    EXPECT_EQ(tile.elevation->source, space);
    ASSERT_NE(tile.mesh, nullptr);
    EXPECT_EQ(tile.mesh->GetSource(), space);
    EXPECT_FALSE(tile.mesh->vertices.Empty());
    EXPECT_NE(tile.meshElevation, nullptr);  // the mesh data is the tile's own level's
    ASSERT_NE(tile.normalMap, nullptr);
    EXPECT_TRUE(tile.normalMap->IsLoaded());
    ASSERT_NE(tile.layers[0], nullptr);
    EXPECT_TRUE(tile.layers[0]->IsLoaded());
    EXPECT_EQ(tile.layers[1], nullptr);  // one space covers the cell
    EXPECT_FALSE(tile.textureNeedsParent);  // its layer is opaque
    ASSERT_NE(tile.bounds, nullptr);
    EXPECT_TRUE(tile.bounds->IsBuilt());
    ASSERT_NE(tile.image, nullptr);
    EXPECT_EQ(tile.image->level, 6);
    EXPECT_TRUE(tile.imageNeedsParent);

    // The mesh's heights become the cell's range, which a parent's range no longer overrides.
    double min = 0, mid = 0, max = 0;
    ASSERT_TRUE(tile.GetRange(&min, &mid, &max));
    EXPECT_EQ(tile.desc.flags & (TileDesc::kRangeKnown | TileDesc::kRangeFromMesh), TileDesc::kRangeFromMesh);
    EXPECT_EQ(min, tile.mesh->GetMinHeight());
    EXPECT_EQ(max, tile.mesh->GetMaxHeight());
    EXPECT_LT(min, max);
    tile.SetRange(-100, 0, 100);
    ASSERT_TRUE(tile.GetRange(&min, &mid, &max));
    EXPECT_EQ(min, tile.mesh->GetMinHeight());

    // The frame's marks.
    tile.MarkKept();
    EXPECT_EQ(tile.desc.flags & (TileDesc::kSeen | TileDesc::kKept), TileDesc::kKept);
    EXPECT_TRUE(tile.decided);
    EXPECT_FALSE(tile.WasSeen());
    tile.MarkSeen();
    EXPECT_EQ(tile.desc.flags & (TileDesc::kSeen | TileDesc::kKept), TileDesc::kSeen);
    EXPECT_FALSE(tile.decided);

    // The view now uses meshes and textures only.
    const TileMesh* mesh = tile.mesh.get();
    const TextureTile* layer = tile.layers[0].get();
    tile.TrimRequests(TILE_MESH | TILE_TEXTURE, 1, false);
    EXPECT_EQ(tile.present, static_cast<uint32_t>(TILE_MESH | TILE_TEXTURE));
    EXPECT_EQ(tile.elevation, nullptr);
    EXPECT_EQ(tile.normalMap, nullptr);
    EXPECT_EQ(tile.bounds, nullptr);
    EXPECT_EQ(tile.image, nullptr);
    EXPECT_FALSE(tile.imageNeedsParent);
    EXPECT_EQ(tile.mesh.get(), mesh);
    EXPECT_EQ(tile.layers[0].get(), layer);
    // Requests not yet served go the same way.
    tile.pending = TILE_ELEVATION | TILE_TEXTURE_RELOAD;
    tile.TrimRequests(TILE_MESH | TILE_TEXTURE, 1, false);
    EXPECT_EQ(tile.pending, static_cast<uint32_t>(TILE_TEXTURE_RELOAD));
    tile.pending = 0;
    tile.TrimRequests(TILE_MESH, 1, false);
    EXPECT_EQ(tile.present, static_cast<uint32_t>(TILE_MESH));
    EXPECT_EQ(tile.layers[0], nullptr);

    // Asked again, the data comes back.
    ASSERT_EQ(Serve(tile, TILE_ELEVATION), 1);
    EXPECT_NE(tile.elevation, nullptr);
    EXPECT_EQ(tile.present, static_cast<uint32_t>(TILE_MESH | TILE_ELEVATION));

    EXPECT_EQ(tile.Release(), 1);
    EXPECT_TRUE(tile.IsFree());
    EXPECT_EQ(tile.present, 0u);
    EXPECT_EQ(tile.mesh, nullptr);
    EXPECT_EQ(tile.elevation, nullptr);
    EXPECT_EQ(tile.desc.flags, 0);
}

// Cells the package does not cover still count as served: the mesh of a coarse
// enough cell is the bare sphere, a deeper one borrows its parent cell's.
TEST_F(CzrTileTest, CellsWithoutDataGetStandInMeshes)
{
    struct Case {
        int level;
        bool sphere;
    } cases[] = {{0, true}, {3, false}};
    for (const Case& c : cases) {
        CzrTile tile;
        Take(tile, c.level);
        tile.desc.x = 0;  // far from the package
        ASSERT_EQ(Serve(tile, TILE_MESH | TILE_TEXTURE | TILE_ELEVATION), 1) << c.level;
        EXPECT_EQ(tile.present, static_cast<uint32_t>(TILE_MESH | TILE_TEXTURE | TILE_ELEVATION));
        ASSERT_NE(tile.mesh, nullptr);
        EXPECT_EQ(tile.mesh->flat, c.sphere) << c.level;
        EXPECT_EQ(tile.mesh->vertices.Empty(), !c.sphere) << c.level;
        EXPECT_EQ(tile.mesh->usesParent, !c.sphere) << c.level;
        EXPECT_EQ(tile.mesh->parentLevel, c.sphere ? -1 : c.level - 1) << c.level;
        EXPECT_EQ(tile.layers[0], nullptr);
        EXPECT_TRUE(tile.textureNeedsParent);
        ASSERT_NE(tile.elevation, nullptr);
        EXPECT_FALSE(tile.elevation->HasSamples());
    }
}

// References are counted on the tile referred to, a tile's references to
// itself are not another tile's, and releasing a tile gives back what it held.
TEST_F(CzrTileTest, ReferencesAreCountedAndGivenBackOnRelease)
{
    CzrTile parent, child, other;
    Take(parent, 5);
    Take(child, 6);
    Take(other, 6);
    CzrTile::Link(parent.textureParent, &parent);
    CzrTile::Link(child.textureParent, &parent);
    EXPECT_EQ(parent.refCount, 2);
    EXPECT_EQ(parent.CountOtherRefs(), 1);
    CzrTile::Link(child.meshSource, &parent);
    CzrTile::Link(child.normalParent, &other);
    EXPECT_EQ(parent.CountOtherRefs(), 2);
    CzrTile::Link(child.meshSource, nullptr);
    EXPECT_EQ(parent.CountOtherRefs(), 1);

    CzrTile::Link(child.meshSource, &parent);
    EXPECT_EQ(child.Release(), 1);
    EXPECT_EQ(parent.CountOtherRefs(), 0);
    EXPECT_EQ(parent.refCount, 1);
    EXPECT_EQ(other.refCount, 0);
    EXPECT_TRUE(child.IsFree());

    // A reset forgets references without giving them back: release first.
    CzrTile::Link(other.imageParent, &child);
    other.Reset();
    EXPECT_EQ(child.refCount, 1);
}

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
