#include <gtest/gtest.h>

#include <vector>

#include "terrain_engine/terrain/TerrainViewTestSupport.h"

namespace {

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
