#include <gtest/gtest.h>

#include <vector>

#include "terrain_engine/terrain/TerrainViewTestSupport.h"

namespace {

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
