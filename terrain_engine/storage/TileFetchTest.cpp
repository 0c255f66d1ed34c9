/*
 * Checks the search for a covering space and the reading of tile bytes. The fixture writes small
 * space headers, loads them and attaches them to a use list; the tests then put tile files beside
 * the headers or leave them out. Each fetch therefore passes through layer coverage, file naming
 * and file reading together.
 */
#include <gtest/gtest.h>

#include "terrain_engine/space/TerrainSpace.h"
#include "terrain_engine/space/TileGrid.h"
#include "terrain_engine/storage/SpaceUseList.h"
#include "terrain_engine/storage/TileFetch.h"
#include "terrain_engine/storage/TileFileCache.h"
#include "platform/testing/TemporaryFolder.h"
#include "tools/terrain_package/PackageWriter.h"

namespace {

class TileFetchTest : public ::testing::Test
{
protected:
    // A space whose only layer holds the given types at level 2 over tile (70, 30).
    TerrainSpace* Space(const std::string& name, int32_t types)
    {
        HeaderSpec layout;
        layout.shortName = name;
        LayerSpec layer;
        layer.flags[2] = types;
        layer.sourceLevel[2] = 1;
        layer.meshParameter[2] = 2.5f;
        // A level 2 tile spans 2^11 = 2048 units here, so x from 143360 to 145408 and y from 61440
        // to 63488 is exactly tile (70, 30), and tile (71, 30) lies outside.
        layer.rects = {{70 << 11, 71 << 11, 30 << 11, 31 << 11}};
        layout.layers = {layer};
        std::string path = folder.file(name + ".zr3");
        EXPECT_TRUE(WriteFile(path, WriteSpaceHeader(layout)));
        auto space = std::make_unique<TerrainSpace>();
        EXPECT_TRUE(space->Load(path.c_str(), true));
        // Taken before the push, so ids count from 0 and equal the index in spaces.
        space->SetId(static_cast<int>(spaces.size()));
        spaces.push_back(std::move(space));
        return spaces.back().get();
    }
    void Use(TerrainSpace* space, uint32_t mask) { list.uses.push_back({space, mask, {-1, -1, -1, -1}}); }

    TemporaryFolder folder;
    std::vector<std::unique_ptr<TerrainSpace>> spaces;
    // Holds raw pointers to the spaces above; declared after them, it goes first when the fixture
    // is destroyed.
    SpaceUseList list;
};

TEST_F(TileFetchTest, CursorWalksTheUsesInOrder)
{
    Use(Space("S0", 0x8), 0x8);  // texture only: no match for elevation
    Use(Space("S1", 0x1), 0x8);  // use mask without elevation
    TerrainSpace* third = Space("S2", 0x1);
    Use(third, 0x1);
    TerrainSpace* fourth = Space("S3", 0x1);
    Use(fourth, 0x1);
    int cursor = -1;
    szrLayerInfo layer{};
    EXPECT_EQ(FindCoveringSpace(list, 2, 70, 30, 0x1, &layer, &cursor), third);
    EXPECT_EQ(cursor, 2);
    EXPECT_EQ(layer.sourceLevel[2], 1);
    EXPECT_EQ(FindCoveringSpace(list, 2, 70, 30, 0x1, nullptr, &cursor), fourth);
    EXPECT_EQ(cursor, 3);
    // Setting the cursor back to 1 resumes at index 2, so the third use is found again.
    cursor = 1;
    EXPECT_EQ(FindCoveringSpace(list, 2, 70, 30, 0x1, nullptr, &cursor), third);
    cursor = -1;
    EXPECT_EQ(FindCoveringSpace(list, 2, 71, 30, 0x1, nullptr, &cursor), nullptr);
    EXPECT_EQ(FindCoveringSpace(list, -1, 70, 30, 0x1, nullptr, &cursor), nullptr);
}

TEST_F(TileFetchTest, FetchReadsLooseFilesAndReportsTheSource)
{
    Use(Space("S", 0x9), 0x9);
    // The two files differ in length, 4 and 5 bytes, so the size alone tells which was read.
    ASSERT_TRUE(WriteFile(folder.file("S_C_1E_46.zrz"), {'Z', 'R', 0, 1}));
    ASSERT_TRUE(WriteFile(folder.file("S_C_1E_46.zrt"), {'Z', 'R', 0, 8, 8}));
    TileFileCache cache;
    for (TileFileCache* withCache : {&cache, static_cast<TileFileCache*>(nullptr)}) {
        std::vector<uint8_t> data;
        TileSource source;
        int cursor = -1;
        ASSERT_TRUE(FetchTileData(list, 2, 70, 30, 0x9, &source, &data, &cursor, withCache));
        EXPECT_EQ(data.size(), 5u);  // texture names win when both are asked for
        EXPECT_EQ(source.spaceId, 0);
        EXPECT_EQ(source.sourceLevel, 1);
        EXPECT_EQ(source.sourceX, 35);
        EXPECT_EQ(source.sourceY, 15);
        EXPECT_FLOAT_EQ(source.meshParameter, 2.5f);
        // The list has one use and the cursor now stands on it; without the reset the search would
        // start past the end.
        cursor = -1;
        ASSERT_TRUE(FetchTileData(list, 2, 70, 30, 0x1, &source, &data, &cursor, withCache));
        EXPECT_EQ(data.size(), 4u);
    }

    // Starts non-empty so that the clearing shows.
    std::vector<uint8_t> data = {1};
    TileSource source;
    int cursor = -1;
    EXPECT_FALSE(FetchTileData(list, 2, 72, 30, 0x1, &source, &data, &cursor, &cache));
    EXPECT_TRUE(data.empty());
    EXPECT_EQ(source.spaceId, -1);
    EXPECT_EQ(source.sourceLevel, -1);
    EXPECT_EQ(source.meshParameter, 0.0f);
}

TEST_F(TileFetchTest, MissingFilesGiveNoBytes)
{
    Use(Space("S", 0x1), 0x1);
    std::vector<uint8_t> data;
    int cursor = -1;
    TileFileCache cache;
    // No tile file was written, yet the layer covers the tile, so the result differs from the
    // false of an uncovered one. The null source is allowed.
    EXPECT_TRUE(FetchTileData(list, 2, 70, 30, 0x1, nullptr, &data, &cursor, &cache));
    EXPECT_TRUE(data.empty());
}

}  // namespace
