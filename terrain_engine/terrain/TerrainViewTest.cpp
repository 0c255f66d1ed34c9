#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "terrain_engine/sky/SkyDome.h"
#include "terrain_engine/space/TileGrid.h"
#include "terrain_engine/terrain/TerrainViewTestSupport.h"

namespace {

TEST(TerrainView, SynchronousFramesGiveADeterministicDrawList)
{
    Scene first, second;
    first.Camera(7.05, 46.05, 1500);
    second.Camera(7.05, 46.05, 1500);
    Drawn a = Settle(first, 0);
    Drawn b = Settle(second, 0);
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    const TerrainViewOptions& options = first.View().AppliedOptions();
    EXPECT_EQ(options.lastLevel, 8);

    // The cell under the camera is drawn at the finest level, with mesh, texture and normal map of its own.
    int x, y;
    ASSERT_TRUE(TileFromLonLat(7.05, 46.05, 8, &x, &y));
    std::vector<szrViewTile> records;
    DrawList(first, &records);
    const szrViewTile* under = nullptr;
    for (const szrViewTile& r : records) {
        if (r.level == 8 && r.x == x && r.y == y)
            under = &r;
    }
    ASSERT_NE(under, nullptr);
    EXPECT_EQ(under->flags & kDataUse, kDataUse);
    EXPECT_EQ(under->texFound[8], 1);
    EXPECT_EQ(under->normalFound[8], 1);
    EXPECT_NE(under->tex[32].pixels, nullptr);
    EXPECT_EQ(under->tex[32].width, 16);
    EXPECT_GT(under->mesh.vertexCount, 0);
    EXPECT_GT(under->mesh.triangleCount, under->mesh.skirtCount);
    // Every drawn tile has a mesh; no cell is drawn twice over, and no drawn tile's ancestor is drawn.
    for (const auto& [level, tx, ty, flags] : a) {
        EXPECT_TRUE(flags & TILE_MESH) << level << " " << tx << " " << ty;
        for (int l = level - 1; l >= options.firstLevel; --l) {
            int px, py;
            ParentTile(l, &px, &py, level, tx, ty);
            EXPECT_EQ(std::count_if(a.begin(), a.end(),
                                    [&](const auto& t) {
                                        return std::get<0>(t) == l && std::get<1>(t) == px && std::get<2>(t) == py;
                                    }),
                      0);
        }
    }

    // The ground under the camera is the plane's height there.
    const TerrainViewState& state = first.View().AppliedState();
    ASSERT_TRUE(state.groundFound);
    EXPECT_NEAR(state.groundHeight, first.surface(7.05, 46.05), 0.5);
    double height = 0;
    ASSERT_TRUE(first.View().GroundHeight(7.02, 46.11, true, &height));
    EXPECT_NEAR(height, first.surface(7.02, 46.11), 0.5);
}

TEST(TerrainView, MovingTheCameraDropsTheTilesLeftBehind)
{
    Scene scene;
    scene.Camera(7.05, 46.05, 1500);
    Settle(scene, 0);
    int x, y;
    ASSERT_TRUE(TileFromLonLat(7.05, 46.05, 8, &x, &y));
    TileDesc under;
    under.level = 8;
    under.x = x;
    under.y = y;
    ASSERT_NE(scene.View().FindTile(under), nullptr);

    scene.Camera(9.5, 46.05, 1500);
    ZR3PreRender(scene.engine, scene.view, 0);
    EXPECT_EQ(scene.View().FindTile(under), nullptr);
    // Away from the package the tiles have bare meshes: the ground is the sphere.
    Drawn away = Settle(scene, 0);
    EXPECT_FALSE(away.empty());
    EXPECT_EQ(scene.View().AppliedState().groundHeight, 0.0);
    for (const auto& [level, tx, ty, flags] : away)
        EXPECT_FALSE(flags & TILE_TEXTURE) << level << " " << tx << " " << ty;

    scene.Camera(7.05, 46.05, 1500);
    Settle(scene, 0);
    EXPECT_NE(scene.View().FindTile(under), nullptr);
}

TEST(TerrainView, TheLoaderThreadConvergesToTheSameDrawList)
{
    Scene synchronous, threaded;
    synchronous.Camera(7.05, 46.05, 1500);
    threaded.Camera(7.05, 46.05, 1500);
    Drawn expected = Settle(synchronous, 0);
    Drawn got = Settle(threaded, 1);
    EXPECT_EQ(got, expected);
}

TEST(TerrainView, ParametersAndCameraAreCheckedAndWrapped)
{
    Scene scene;
    szrViewCfg bad{1, 0, 100.0, 0, 0, 0, 0, 0, 15, 1, 0, 50.0f, 3, 3};
    EXPECT_EQ(ZR3SetParam(scene.engine, scene.view, &bad), 0);
    EXPECT_FALSE(scene.View().AppliedOptions().meshLod2D);
    szrViewCfg inverted{1, 0, 100.0, 0, 0, 1, 1, 7, 6, 0, 0, 50.0f, 1, 3};
    EXPECT_EQ(ZR3SetParam(scene.engine, scene.view, &inverted), 0);

    struct Case {
        double lon, expected;
    } cases[] = {{-190, 170}, {540, -180}, {-540, -180}, {190, -170}};
    for (const Case& c : cases) {
        scene.Camera(c.lon, 95, -30000);
        ZR3PreRender(scene.engine, scene.view, 0);
        const TerrainViewState& s = scene.View().AppliedState();
        EXPECT_DOUBLE_EQ(s.longitude, c.expected) << c.lon;
        EXPECT_EQ(s.latitude, 90);
        EXPECT_EQ(s.requestedAltitude, -20000);
    }
}

// The near plane comes to half the camera's height above the ground (1 m at
// the least, never beyond the limit asked for); the far plane stops short of
// 1.2 horizons.
TEST(TerrainView, NearAndFarPlanesFollowTheGroundAndTheHorizon)
{
    Scene scene;
    scene.config.m_dHMaxKm = 100;
    scene.Configure();
    const double ground = scene.surface(7.05, 46.05);
    struct Case {
        double above;
        float nearPlane;
    } cases[] = {{1.5, 1}, {100, 50}, {5000, 1000}};
    for (const Case& c : cases) {
        scene.Camera(7.05, 46.05, ground + c.above);
        Settle(scene, 0);
        ASSERT_TRUE(scene.View().AppliedState().groundFound) << c.above;
        float nearPlane = 0, farPlane = 0;
        ASSERT_EQ(ZR3ComputeNearFar(scene.engine, scene.view, 1000.0f, 200000.0f, &nearPlane, &farPlane), 1);
        EXPECT_NEAR(nearPlane, c.nearPlane, 0.01f) << c.above;
        EXPECT_EQ(farPlane, 120000.0f) << c.above;
    }
    float nearPlane = 7, farPlane = 7;
    EXPECT_EQ(ZR3ComputeNearFar(scene.engine, scene.view, 10.0f, 5.0f, &nearPlane, &farPlane), 0);
    EXPECT_EQ(ZR3ComputeNearFar(scene.engine, scene.view, 10.0f, 10.0f, &nearPlane, &farPlane), 0);
    EXPECT_EQ(ZR3ComputeNearFar(scene.engine, scene.view, 1.0f, 5.0f, nullptr, &farPlane), 0);
    EXPECT_EQ(nearPlane, 7.0f);
    EXPECT_EQ(farPlane, 7.0f);
    EXPECT_EQ(ZR3ComputeNearFar(nullptr, scene.view, 1.0f, 5.0f, &nearPlane, &farPlane), 0);
}

// What the last frame applied: a camera kept above the ground, the ground
// under it, the matrices of its sun and the sky dome of its palette.
TEST(TerrainView, GetViewReportsTheLastFrame)
{
    Scene scene;
    szrViewPrmOut out{};
    EXPECT_EQ(ZR3GetView(scene.engine, scene.view, nullptr), 0);
    ASSERT_EQ(ZR3GetView(scene.engine, scene.view, &out), 1);
    EXPECT_EQ(out.m_iCfgVMode, 3);  // nothing applied yet
    EXPECT_EQ(ZR3GetView(scene.engine, scene.view + 1, &out), 0);

    const double lon = 7.05, lat = 46.05;
    szrViewPrmIn in{};
    in.m_dG = lon;
    in.m_dL = lat;
    in.m_dInA = 0;
    in.m_dH = 400;
    in.m_dP = -30;
    in.m_dRes2D = 1;
    in.m_bOverGnd = 1;
    in.m_dOverGnd = 300;
    in.m_uiDataUse = kDataUse;
    in.m_iSunMode = 3;
    in.m_bDawn = 1;
    ZR3SetView(scene.engine, scene.view, &in);
    Settle(scene, 0);
    ASSERT_EQ(ZR3GetView(scene.engine, scene.view, &out), 1);
    EXPECT_EQ(out.m_iCfgVMode, 1);
    EXPECT_EQ(out.m_dG, lon);
    EXPECT_EQ(out.m_dH, 40);
    EXPECT_EQ(out.m_dInA, 0);
    ASSERT_EQ(out.m_bAGnd, 1);
    EXPECT_NEAR(out.m_dAGnd, scene.surface(lon, lat), 0.5);
    EXPECT_DOUBLE_EQ(out.m_dA, out.m_dAGnd + 300);
    EXPECT_EQ(out.m_uiDataUse, kDataUse);
    EXPECT_EQ(out.m_bSunMat, 1);
    const SunSkyMatrices& lighting = scene.View().AppliedState().lighting;
    EXPECT_EQ(std::memcmp(out.m_fSunMat, lighting.sun[0], sizeof lighting.sun[0]), 0);
    EXPECT_EQ(std::memcmp(out.m_fSkyMat, lighting.sky[0], sizeof lighting.sky[0]), 0);
    EXPECT_EQ(out.m_iNbSkyV, 3034u);
    EXPECT_EQ(out.m_iNbSkyT, 5840);
    EXPECT_EQ(out.mp_fSkyVtx3fCol3f, SkyDome::DawnVertices());
    EXPECT_EQ(out.mp_wSkyT, SkyDome::Triangles());

    // A camera set but not yet prepared is not reported; without a sun the matrices are not valid.
    in.m_dG = 7.1;
    in.m_iSunMode = 0;
    in.m_bDawn = 0;
    ZR3SetView(scene.engine, scene.view, &in);
    ASSERT_EQ(ZR3GetView(scene.engine, scene.view, &out), 1);
    EXPECT_EQ(out.m_dG, lon);
    ZR3PreRender(scene.engine, scene.view, 0);
    ASSERT_EQ(ZR3GetView(scene.engine, scene.view, &out), 1);
    EXPECT_EQ(out.m_dG, 7.1);
    EXPECT_EQ(out.m_bSunMat, 0);
    EXPECT_EQ(out.mp_fSkyVtx3fCol3f, SkyDome::DayVertices());
}

TEST(TerrainView, CameraQueries)
{
    Scene scene;
    scene.Camera(7.05, 46.05, 1500);
    ZR3PreRender(scene.engine, scene.view, 0);
    // Headings as the heading ruler hands them over: single precision, with its visibility flags.
    const float headings[5] = {45, 46, 100, -10, 260};
    float positions[5];
    char visible[5];
    ASSERT_EQ(ZR3ProjectHeadings(scene.engine, scene.view, 90.0f, headings, 5, positions, visible), 1);
    EXPECT_FLOAT_EQ(positions[0], 1.0f);
    EXPECT_EQ(visible[0], 1);
    EXPECT_EQ(visible[1], 0);
    EXPECT_EQ(positions[2], 2.0f);
    EXPECT_EQ(visible[2], 0);
    EXPECT_NEAR(positions[3], 0.5 - 0.5 * std::tan(10 * M_PI / 180), 1e-6);
    EXPECT_EQ(visible[3], 1);
    EXPECT_EQ(positions[4], -2.0f);  // 100 degrees left, across north
    EXPECT_EQ(visible[4], 0);
    // A narrower field of view spreads the same heading further out.
    ASSERT_EQ(ZR3ProjectHeadings(scene.engine, scene.view, 40.0f, headings + 3, 1, positions, visible), 1);
    EXPECT_NEAR(positions[0], 0.5 - 0.5 * std::tan(10 * M_PI / 180) / std::tan(20 * M_PI / 180), 1e-6);
    EXPECT_EQ(ZR3ProjectHeadings(scene.engine, scene.view, 180.0f, headings, 4, positions, visible), 0);
    EXPECT_EQ(ZR3ProjectHeadings(scene.engine, scene.view, 0.0f, headings, 4, positions, visible), 0);
    EXPECT_EQ(ZR3ProjectHeadings(scene.engine, scene.view, 90.0f, headings, 0, positions, visible), 0);
    EXPECT_EQ(ZR3ProjectHeadings(scene.engine, scene.view, 90.0f, headings, 4, positions, nullptr), 0);

    // An object at the camera sits at the eye; one on the sphere below it, altitude metres down.
    double at[16];
    ASSERT_EQ(ZR3GetLocalMV(scene.engine, scene.view, 7.05, 46.05, 1500, 0, 0, 0, at, nullptr), 1);
    EXPECT_NEAR(at[12], 0, 1e-6);
    EXPECT_NEAR(at[13], 0, 1e-6);
    EXPECT_NEAR(at[14], 0, 1e-6);
    float below[16];
    ASSERT_EQ(ZR3GetLocalMV2(scene.engine, scene.view, 7.05, 46.05, 0, 0, 0, 0, nullptr, below), 1);
    const double pitch = -30 * M_PI / 180;  // the eye looks down: the point below lies ahead and down
    EXPECT_NEAR(below[13], -1500 * std::cos(pitch), 0.01);
    EXPECT_NEAR(below[14], 1500 * std::sin(pitch), 0.01);
    EXPECT_EQ(ZR3GetLocalMV(scene.engine, scene.view, 0, 0, 0, 0, 0, 0, nullptr, nullptr), 0);
}

TEST(TerrainView, UploadedTexturesGiveBackTheirPixels)
{
    Scene scene;
    scene.Camera(7.05, 46.05, 1500);
    Settle(scene, 0);
    std::vector<szrViewTile> records;
    DrawList(scene, &records);
    for (szrViewTile& r : records) {
        if (!r.texFound[r.level])
            continue;
        EXPECT_EQ(ZR3FreeTileTexPixels(scene.engine, &r, r.level, 4), 0);
        EXPECT_EQ(ZR3FreeTileTexPixels(scene.engine, &r, r.level, 0), 1);
        EXPECT_EQ(ZR3FreeTileTexPixels(scene.engine, &r, r.level, 0), 0);  // already gone
        return;
    }
    ADD_FAILURE() << "no textured tile drawn";
}

// Deleting a view withdraws its queued tiles and hands back the GL names of
// what it held: its meshes' buffers to the release list, its textures and
// normal maps to the texture pool. Its id is then refused until a new view
// takes the slot, which starts with nothing.
TEST(TerrainView, DeletingAViewHandsBackWhatItHeldAndRefusesItsId)
{
    Scene scene;
    scene.Camera(7.05, 46.05, 1500);
    Settle(scene, 0);
    // What a renderer uploads: a name for each buffer and image of the draw list.
    std::vector<szrViewTile> records;
    DrawList(scene, &records);
    std::set<uint32_t> buffers, images;
    uint32_t next = 1;
    for (szrViewTile& r : records) {
        if (r.flags & TILE_MESH) {
            for (uint32_t* id : {r.mesh.vertexBufferId, r.mesh.indexBufferId}) {
                *id = next;
                buffers.insert(next++);
            }
        }
        for (szrTileTex* tex : {r.texFound[r.level] ? &r.tex[4 * r.level] : nullptr,
                                r.normalFound[r.level] ? &r.normal[r.level] : nullptr}) {
            if (tex && tex->glName) {
                *tex->glName = next;
                images.insert(next++);
            }
        }
    }
    ASSERT_FALSE(buffers.empty());
    ASSERT_FALSE(images.empty());
    // A frame whose requests are still queued for the loader.
    scene.Camera(7.1, 46.1, 900);
    ZR3PreRender(scene.engine, scene.view, 1);

    EXPECT_EQ(ZR3DelView(scene.engine, scene.view + 1), 0);  // the capacity
    ASSERT_EQ(ZR3DelView(scene.engine, scene.view), 1);
    EXPECT_EQ(scene.Engine().Loader().QueuedCount(), 0);
    std::set<uint32_t> released, pooled;
    unsigned name = 0;
    while (ZR3PopReleasedBuffer(scene.engine, &name))
        released.insert(name);
    int texture = 0;
    while (ZR3PickPoolTexToDelete(scene.engine, &texture, 0, 0, 0, 0))
        pooled.insert(static_cast<uint32_t>(texture));
    EXPECT_EQ(released, buffers);
    EXPECT_EQ(pooled, images);

    szrViewCfg config = scene.config;
    szrViewPrmIn in{};
    szrViewPrmOut out{};
    szrViewTile record{};
    int cursor = -1;
    unsigned mask = 0;
    const int refused[] = {ZR3DelView(scene.engine, scene.view),
                           ZR3SetParam(scene.engine, scene.view, &config),
                           ZR3SetView(scene.engine, scene.view, &in),
                           ZR3GetView(scene.engine, scene.view, &out),
                           ZR3UseSpace(scene.engine, scene.view, scene.spaces[0]),
                           ZR3FindSpaceUse(scene.engine, scene.view, scene.spaces[0], &mask),
                           ZR3PreRender(scene.engine, scene.view, 0),
                           ZR3GetDrawList(scene.engine, scene.view, &record, &cursor, nullptr, 0, 0)};
    for (size_t i = 0; i < std::size(refused); ++i)
        EXPECT_EQ(refused[i], 0) << i;

    ASSERT_EQ(ZR3NewView(scene.engine), scene.view);
    EXPECT_EQ(scene.View().TilesInUse(), 0);
    EXPECT_EQ(ZR3FindSpaceUse(scene.engine, scene.view, scene.spaces[0], &mask), 0);
}

// Every tile the view holds, found cell by cell around the packages (the
// count proves none was missed).
std::vector<CzrTile*> HeldTiles(Scene& scene)
{
    std::vector<CzrTile*> tiles;
    for (int level = 0; level <= 8; ++level) {
        int x0, y0, x1, y1;
        TileFromLonLat(1.0, 40.0, level, &x0, &y0);
        TileFromLonLat(13.0, 52.0, level, &x1, &y1);
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                TileDesc cell;
                cell.level = level;
                cell.x = x;
                cell.y = y;
                if (CzrTile* tile = scene.View().FindTile(cell))
                    tiles.push_back(tile);
            }
        }
    }
    EXPECT_EQ(static_cast<int>(tiles.size()), scene.View().TilesInUse());
    return tiles;
}

// The space each texture layer of the drawn tiles came from (-1: empty slot).
using LayerSources = std::vector<std::array<int, CzrTile::kLayers>>;

LayerSources DrawnLayerSources(Scene& scene)
{
    std::vector<szrViewTile> records;
    DrawList(scene, &records);
    LayerSources sources;
    for (const szrViewTile& record : records) {
        std::array<int, CzrTile::kLayers> slots;
        for (int i = 0; i < CzrTile::kLayers; ++i)
            slots[i] = record.tile->layers[i] ? record.tile->layers[i]->source : -1;
        sources.push_back(slots);
    }
    return sources;
}

// A view textured from the second of two packages, which then shows the first
// one's textures over them, and then drops the second package.
struct SpaceChanges {
    Drawn before, layered, dropped;
    LayerSources layeredSources, droppedSources;
};

SpaceChanges ChangeSpaces(Scene& scene, int pushMode)
{
    const int top = scene.spaces[0], base = scene.spaces[1];
    SpaceChanges seen;
    scene.Camera(7.05, 46.05, 1500);
    seen.before = Settle(scene, pushMode);
    ZR3SetSpaceUse(scene.engine, scene.view, top, TILE_TEXTURE, TILE_TEXTURE);
    seen.layered = Settle(scene, pushMode);
    seen.layeredSources = DrawnLayerSources(scene);
    ZR3UnuseSpace(scene.engine, scene.view, base);
    seen.dropped = Settle(scene, pushMode);
    seen.droppedSources = DrawnLayerSources(scene);
    return seen;
}

TEST(TerrainView, AUseChangeReloadsOnlyWhatItMust)
{
    Scene scene({{"TOP", 0}, {"SYN", kDataUse}});
    const int top = scene.spaces[0], base = scene.spaces[1];
    scene.Camera(7.05, 46.05, 1500);
    Settle(scene, 0);
    struct Held {
        CzrTile* tile;
        const TileMesh* mesh;
        const NormalMapTile* normals;
        const TextureTile* layer;
    };
    std::vector<Held> held;
    for (CzrTile* tile : HeldTiles(scene)) {
        if (tile->layers[0]) {
            EXPECT_EQ(tile->layers[0]->source, base);
            held.push_back({tile, tile->mesh.get(), tile->normalMap.get(), tile->layers[0].get()});
        }
    }
    ASSERT_FALSE(held.empty());

    // The first package now textures too, above the second: its slot opens for a
    // reload; the second's layer, the meshes and the normal maps stay as they are.
    ZR3SetSpaceUse(scene.engine, scene.view, top, TILE_TEXTURE, TILE_TEXTURE);
    for (const Held& h : held) {
        EXPECT_EQ(h.tile->layers[0], nullptr);
        EXPECT_EQ(h.tile->reload[0], 1);
        EXPECT_EQ(h.tile->layers[1].get(), h.layer);
        EXPECT_TRUE(h.tile->Has(TILE_TEXTURE));
    }
    Settle(scene, 0);
    for (const Held& h : held) {
        ASSERT_NE(h.tile->layers[0], nullptr);
        EXPECT_EQ(h.tile->layers[0]->source, top);
        EXPECT_EQ(h.tile->layers[1].get(), h.layer);
        EXPECT_EQ(h.tile->mesh.get(), h.mesh);
        EXPECT_EQ(h.tile->normalMap.get(), h.normals);
        EXPECT_EQ(h.tile->reload[0], 0);
        EXPECT_FALSE(h.tile->textureNeedsParent);
    }

    // Asking again keeps the first package's opaque layer as it is and lets
    // go of what it hides.
    std::vector<const TextureTile*> topLayers;
    for (const Held& h : held)
        topLayers.push_back(h.tile->layers[0].get());
    ZR3SetSpaceUse(scene.engine, scene.view, top, TILE_TEXTURE, TILE_TEXTURE);
    for (size_t i = 0; i < held.size(); ++i) {
        EXPECT_EQ(held[i].tile->layers[0].get(), topLayers[i]);
        EXPECT_EQ(held[i].tile->layers[1], nullptr);
        EXPECT_EQ(held[i].tile->reload[0], 0);
    }

    // Dropping the second package leaves nothing of it in any tile; the first one's layers move up.
    ZR3UnuseSpace(scene.engine, scene.view, base);
    for (CzrTile* tile : HeldTiles(scene)) {
        EXPECT_TRUE(!tile->mesh || tile->mesh->GetSource() != base);
        EXPECT_TRUE(!tile->meshElevation || tile->meshElevation->source != base);
        EXPECT_TRUE(!tile->elevation || tile->elevation->source != base);
        EXPECT_TRUE(!tile->normalMap || tile->normalMap->GetSource() != base);
        for (const auto& layer : tile->layers)
            EXPECT_TRUE(!layer || layer->source != base);
    }
    for (const Held& h : held) {
        ASSERT_NE(h.tile->layers[0], nullptr);
        EXPECT_EQ(h.tile->layers[0]->source, top);
        EXPECT_EQ(h.tile->layers[1], nullptr);
    }
    // What is drawn then has the first package's textures, and no normal maps.
    Drawn after = Settle(scene, 0);
    int x, y;
    ASSERT_TRUE(TileFromLonLat(7.05, 46.05, 8, &x, &y));
    EXPECT_NE(std::find(after.begin(), after.end(), std::make_tuple(8, x, y, static_cast<uint32_t>(TILE_MESH | TILE_TEXTURE))),
              after.end());
    for (const auto& [level, tx, ty, flags] : after)
        EXPECT_FALSE(flags & TILE_NORMALS) << level;
}

TEST(TerrainView, SpaceChangesSettleTheSameOnTheLoaderThread)
{
    Scene synchronous({{"TOP", 0}, {"SYN", kDataUse}}), threaded({{"TOP", 0}, {"SYN", kDataUse}});
    const SpaceChanges expected = ChangeSpaces(synchronous, 0);
    const SpaceChanges got = ChangeSpaces(threaded, 1);
    ASSERT_FALSE(expected.layered.empty());
    EXPECT_EQ(got.before, expected.before);
    EXPECT_EQ(got.layered, expected.layered);
    EXPECT_EQ(got.layeredSources, expected.layeredSources);
    EXPECT_EQ(got.dropped, expected.dropped);
    EXPECT_EQ(got.droppedSources, expected.droppedSources);
    // Where the packages texture a tile, the first one's layer lies over the second's.
    const std::array<int, CzrTile::kLayers> layered{threaded.spaces[0], threaded.spaces[1], -1, -1};
    EXPECT_NE(std::find(got.layeredSources.begin(), got.layeredSources.end(), layered), got.layeredSources.end());
    for (const auto& slots : got.layeredSources)
        EXPECT_TRUE(slots == layered || slots[0] == -1);
}

}  // namespace
