#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "terrain_engine/terrain/TerrainViewTestSupport.h"

namespace {

// Tile edge at a level, metres.
double Edge(int level)
{
    return 1250353.8761287376 / (1 << level);
}

// The 3D modes reach out to the horizon at the camera's altitude, mode 0 by an
// 8880 m summit's horizon further, never beyond the options' horizon. The
// coarsest level walked is the first whose tiles are no wider than that reach
// (or the coarsest with data, when that is coarser), and at quality 100 the
// next level reaches as far as that level's tiles plus the reach.
TEST(TerrainViewModes, ThreeDModesReachTheHorizon)
{
    struct Case {
        int mode;
        double altitude;
        double horizonKm;
        int firstLevel;
        double nextRadius;
    } cases[] = {
        {1, 1000, 5000, 4, 112858.318 + Edge(4)},
        {0, 1000, 5000, 2, 449272.549 + Edge(2)},
        {0, 0, 5000, 2, 336414.230 + Edge(2)},
        {0, 0, 100, 4, 100000 + Edge(4)},
        // Nothing within reach: the levels start where the data does, each at
        // least two and a half tiles wide.
        {1, 0, 5000, 6, 2.5 * Edge(7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " at " << c.altitude << " m, horizon "
                                        << c.horizonKm << " km");
        Scene scene;
        scene.config.m_iVMode = c.mode;
        scene.config.m_iQuality = 100;
        scene.config.m_dHMaxKm = c.horizonKm;
        scene.Configure();
        scene.Camera(7.05, 46.05, c.altitude, TILE_TEXTURE);
        ASSERT_EQ(ZR3PreRender(scene.engine, scene.view, 0), 1);
        const TerrainViewOptions& o = scene.View().AppliedOptions();
        EXPECT_EQ(o.firstLevel, c.firstLevel);
        EXPECT_EQ(o.lastLevel, 8);
        EXPECT_NEAR(o.visRadius[c.firstLevel + 1], c.nextRadius, 0.01);
        EXPECT_EQ(scene.View().AppliedState().altitude, c.altitude);
        // Tiles are held from the first level on, none coarser.
        EXPECT_GT(scene.View().LevelCount(c.firstLevel), 0);
        for (int level = 0; level < c.firstLevel; ++level)
            EXPECT_EQ(scene.View().LevelCount(level), 0) << level;
    }
}

// The map modes look straight down from the ground, whatever the camera asked
// for, over the image's half diagonal widened by 30 % on the curved ground
// (mode 2, at most a quarter of the earth) or by 15 % flat (mode 3), plus a
// tile's edge at each level; the levels are those chosen for the scale.
TEST(TerrainViewModes, MapModesLookStraightDownOverTheImage)
{
    struct Case {
        int mode;
        double metresPerPixel;
        int width, height;
        double reach;
        int firstLevel, lastLevel;
    } cases[] = {
        {2, 140, 1024, 768, 93187.326, 7, 8},
        {3, 140, 1024, 768, 82432.0, 7, 8},
        {3, 140, 768, 1024, 82432.0, 7, 8},
        {2, 4000, 4096, 4096, 10002831.0090299, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " at " << c.metresPerPixel << " m per pixel");
        Scene scene;
        scene.config.m_iVMode = c.mode;
        scene.Configure();
        szrViewPrmIn in{};
        in.m_dG = 7.05;
        in.m_dL = 46.05;
        in.m_dInA = 1500;
        in.m_dH = 30;
        in.m_dP = -20;
        in.m_dR = 10;
        in.m_dRes2D = c.metresPerPixel;
        in.m_iWidth2D = c.width;
        in.m_iHeight2D = c.height;
        in.m_uiDataUse = TILE_TEXTURE;
        ASSERT_EQ(ZR3SetView(scene.engine, scene.view, &in), 1);
        ASSERT_EQ(ZR3PreRender(scene.engine, scene.view, 0), 1);

        szrViewPrmOut out{};
        ASSERT_EQ(ZR3GetView(scene.engine, scene.view, &out), 1);
        EXPECT_EQ(out.m_iCfgVMode, c.mode);
        EXPECT_EQ(out.m_dA, 0);
        EXPECT_EQ(out.m_dInA, 1500);
        EXPECT_EQ(out.m_dP, -90);
        EXPECT_EQ(out.m_dR, 0);
        EXPECT_EQ(out.m_dH, 30);

        const TerrainViewOptions& o = scene.View().AppliedOptions();
        EXPECT_EQ(o.firstLevel, c.firstLevel);
        EXPECT_EQ(o.lastLevel, c.lastLevel);
        for (int level = c.firstLevel; level <= c.lastLevel; ++level) {
            EXPECT_NEAR(o.visRadius[level], c.reach + Edge(level), 0.01) << level;
            EXPECT_DOUBLE_EQ(o.keepRadius[level], 1.1 * o.visRadius[level]) << level;
        }
        for (int level = 0; level < 16; ++level) {
            if (level < c.firstLevel || level > c.lastLevel)
                EXPECT_EQ(scene.View().LevelCount(level), 0) << level;
            else
                EXPECT_GT(scene.View().LevelCount(level), 0) << level;
        }
    }
}

// In the map modes the levels follow the size of a texel (or, with meshLod2D,
// of a mesh cell) against the scale: a level is taken when its size lies in
// (t, 2.25 g], g the scale and t 1.25 g at quality 0, 0.75 g at quality 100;
// when the finest level taken is also the coarsest, the next coarser one with
// data is added. Texels are 1221, 610 and 305 m at levels 6, 7, 8; mesh cells
// 76, 38 and 19 m.
TEST(TerrainViewModes, MapLevelsFollowTheScale)
{
    struct Case {
        double metresPerPixel;
        int quality;
        bool meshLevels;
        int firstLevel, lastLevel;
    } cases[] = {
        {700, 0, false, 6, 6},    // level 6 alone: nothing coarser to add
        {407, 0, false, 6, 7},    // level 7, with level 6 added
        {300, 0, false, 6, 7},    // level 8's texels are too fine for quality 0
        {300, 100, false, 7, 8},  // but not for quality 100
        {200, 0, false, 7, 8},
        {50, 0, false, 7, 8},     // every level coarser than wanted: the finest two
        {2000, 0, false, 0, 0},   // every level finer than wanted: none
        {20, 0, true, 6, 7},
        {12, 0, true, 7, 8},
        {20, 0, false, 7, 8},
        {200, 0, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.metresPerPixel << " m per pixel, quality " << c.quality
                                        << (c.meshLevels ? ", mesh levels" : ", texture levels"));
        Scene scene;
        scene.config.m_iVMode = 3;
        scene.config.m_iQuality = c.quality;
        scene.config.m_bMeshLod2D = c.meshLevels;
        scene.Configure();
        scene.Map(7.05, 46.05, c.metresPerPixel, 512, 512, TILE_TEXTURE);
        ASSERT_EQ(ZR3PreRender(scene.engine, scene.view, 0), 1);
        EXPECT_EQ(scene.View().AppliedOptions().firstLevel, c.firstLevel);
        EXPECT_EQ(scene.View().AppliedOptions().lastLevel, c.lastLevel);
    }
}

// Zooming in and back out leaves a map view as it would be had it never
// zoomed in: the coarse scale's levels and tiles, not the fine one's.
TEST(TerrainViewModes, ZoomingBackOutReturnsToTheCoarseLevels)
{
    for (int mode : {2, 3}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        Scene fresh, zoomed;
        for (Scene* scene : {&fresh, &zoomed}) {
            scene->config.m_iVMode = mode;
            scene->Configure();
        }
        fresh.Map(7.05, 46.05, 407, 256, 256, TILE_TEXTURE);
        ASSERT_EQ(ZR3PreRender(fresh.engine, fresh.view, 0), 1);
        const Cells expected = HeldCells(fresh);
        // No level table is full: which cells get a tile does not hang on the order of the walk.
        for (int level = 0; level < 16; ++level)
            EXPECT_LT(fresh.View().LevelCount(level), TerrainView::kSlotsPerLevel) << level;
        EXPECT_EQ(fresh.View().AppliedOptions().firstLevel, 6);
        EXPECT_EQ(fresh.View().AppliedOptions().lastLevel, 7);

        zoomed.Map(7.05, 46.05, 407, 256, 256, TILE_TEXTURE);
        ZR3PreRender(zoomed.engine, zoomed.view, 0);
        zoomed.Map(7.05, 46.05, 140, 256, 256, TILE_TEXTURE);
        ZR3PreRender(zoomed.engine, zoomed.view, 0);
        EXPECT_EQ(zoomed.View().AppliedOptions().firstLevel, 7);
        EXPECT_EQ(zoomed.View().AppliedOptions().lastLevel, 8);
        zoomed.Map(7.05, 46.05, 407, 256, 256, TILE_TEXTURE);
        ZR3PreRender(zoomed.engine, zoomed.view, 0);
        EXPECT_EQ(zoomed.View().AppliedOptions().firstLevel, 6);
        EXPECT_EQ(zoomed.View().AppliedOptions().lastLevel, 7);
        EXPECT_EQ(HeldCells(zoomed), expected);
    }
}

// The normal maps a view holds, by their tiles.
std::vector<const NormalMapTile*> HeldNormalMaps(Scene& scene)
{
    std::vector<const NormalMapTile*> maps;
    int cursor = -1;
    static szrViewTile record;
    while (ZR3GetDrawList(scene.engine, scene.view, &record, &cursor, nullptr, 0, 0)) {
        if (record.tile->normalMap && record.tile->normalMap->IsLoaded())
            maps.push_back(record.tile->normalMap.get());
    }
    return maps;
}

// A view adapting its normals to its mode has the normal maps of its coarse
// levels decoded again when it moves into or out of the flat map (mode 3),
// so that they shade in the frame the mode draws them in.
TEST(TerrainViewModes, ModeChangesRedecodeCoarseNormalMaps)
{
    Scene scene({{"SYN", kDataUse}}, {4, 5});
    scene.config.m_iVMode = 3;
    scene.config.m_bNormalAdapt = 1;
    scene.Configure();
    scene.Map(7.05, 46.05, 1500, 256, 256, TILE_NORMALS);
    for (int mode : {3, 2, 3, 1}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        scene.config.m_iVMode = mode;
        scene.Configure();
        ASSERT_EQ(ZR3PreRender(scene.engine, scene.view, 0), 1);
        ASSERT_LE(scene.View().AppliedOptions().lastLevel, 5);
        const std::vector<const NormalMapTile*> maps = HeldNormalMaps(scene);
        ASSERT_FALSE(maps.empty());
        for (const NormalMapTile* map : maps)
            EXPECT_EQ(map->IsAdapted(), mode == 3) << map->level << " " << map->x << " " << map->y;
    }
}

}  // namespace
