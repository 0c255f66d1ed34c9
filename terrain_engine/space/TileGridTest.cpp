/*
 * Checks the grid arithmetic against worked numbers, and the file names against spaces loaded from
 * headers written into a temporary folder. The tile (70, 30) of level 2 runs through the tests:
 * its ancestors, their hexadecimal names and the files that would hold it. The naming tests only
 * build paths, so no tile data is written.
 */
#include <gtest/gtest.h>

#include "terrain_engine/space/TerrainSpace.h"
#include "terrain_engine/space/TileGrid.h"
#include "platform/testing/TemporaryFolder.h"
#include "tools/terrain_package/PackageWriter.h"

namespace {

TEST(TileGrid, MergeFactorsOfTheFirstLevels)
{
    // Each level's ranges run without a gap from row 0 to its last row, so a wrong factor in any
    // row shows.
    struct { int level; int first; int last; int factor; } ranges[] = {
        {0, 0, 0, 4}, {0, 1, 2, 2}, {0, 3, 12, 1}, {0, 13, 14, 2}, {0, 15, 15, 4},
        {1, 0, 0, 8}, {1, 1, 2, 4}, {1, 3, 5, 2}, {1, 6, 25, 1}, {1, 26, 28, 2}, {1, 29, 30, 4}, {1, 31, 31, 8},
        {2, 0, 0, 16}, {2, 1, 1, 8}, {2, 2, 5, 4}, {2, 6, 11, 2}, {2, 12, 51, 1}, {2, 52, 57, 2}, {2, 58, 61, 4},
        {2, 62, 62, 8}, {2, 63, 63, 16},
        {3, 0, 0, 32}, {3, 1, 1, 16}, {3, 2, 3, 8}, {3, 4, 11, 4}, {3, 12, 23, 2}, {3, 24, 103, 1},
        {3, 104, 115, 2}, {3, 116, 123, 4}, {3, 124, 125, 8}, {3, 126, 126, 16}, {3, 127, 127, 32},
    };
    for (auto r : ranges) {
        for (int row = r.first; row <= r.last; ++row)
            EXPECT_EQ(TileMergeFactor(r.level, row), r.factor) << r.level << " " << row;
    }
    // Eight tiles in the southernmost and northernmost rows of every level.
    for (int level = 0; level < kLevelCount; ++level) {
        EXPECT_EQ((32 << level) / TileMergeFactor(level, 0), 8) << level;
        EXPECT_EQ((32 << level) / TileMergeFactor(level, TileRows(level) - 1), 8) << level;
        EXPECT_EQ(TileMergeFactor(level, TileRows(level) / 2), 1) << level;
    }
}

TEST(TileGrid, PositionsTilesAndBounds)
{
    int x = 0;
    int y = 0;
    // At level 8 a tile is 11.25 / 256 = 0.0439453125 degrees wide: 187 / 0.0439453125 is 4255.3
    // and 136.5 / 0.0439453125 is 3106.1, and row 3106 merges nothing.
    ASSERT_TRUE(TileFromLonLat(7.0, 46.5, 8, &x, &y));
    EXPECT_EQ(x, 4255);
    EXPECT_EQ(y, 3106);
    double b[4];
    ASSERT_TRUE(TileBounds(8, x, y, b));
    EXPECT_DOUBLE_EQ(b[0], 6.9873046875);
    EXPECT_DOUBLE_EQ(b[1], 46.494140625);
    EXPECT_DOUBLE_EQ(b[2], 7.03125);
    EXPECT_DOUBLE_EQ(b[3], 46.5380859375);

    // Latitude 90 divides to row 512, one past the end, and is clamped to 511.
    ASSERT_TRUE(TileFromLonLat(0, 90, 5, &x, &y));
    EXPECT_EQ(y, TileRows(5) - 1);
    EXPECT_FALSE(TileFromLonLat(180, 0, 5, &x, &y));
    EXPECT_FALSE(TileFromLonLat(0, 90.5, 5, &x, &y));
    EXPECT_FALSE(TileFromLonLat(0, 0, 16, &x, &y));
    ASSERT_TRUE(TileFromLonLat(-180, 0, 5, &x, &y));
    EXPECT_EQ(x, 0);
    // Column 255 of the top row snaps down to 224, since 32 columns merge there; the tile then
    // spans 32 x 1.40625 = 45 degrees.
    ASSERT_TRUE(TileFromLonLat(179.99, 90, 3, &x, &y));
    EXPECT_EQ(x, 224);
    EXPECT_EQ(y, 127);
    ASSERT_TRUE(TileBounds(3, x, y, b));
    EXPECT_DOUBLE_EQ(b[0], 135);
    EXPECT_DOUBLE_EQ(b[2], 180);

    // Column 5 lies inside the merged tile of columns 4 to 7, so the bounds start at 4 x 11.25 -
    // 180 = -135.
    ASSERT_TRUE(TileBounds(0, 5, 0, b));
    EXPECT_DOUBLE_EQ(b[0], -135);
    EXPECT_DOUBLE_EQ(b[1], -90);
    EXPECT_DOUBLE_EQ(b[2], -90);
    EXPECT_DOUBLE_EQ(b[3], -78.75);
    EXPECT_FALSE(TileBounds(16, 0, 0, b));
}

TEST(TileGrid, ParentsChildrenAndNames)
{
    int px = 0;
    int py = 0;
    ASSERT_TRUE(ParentTile(0, &px, &py, 2, 70, 30));
    EXPECT_EQ(px, 17);
    EXPECT_EQ(py, 7);
    EXPECT_FALSE(ParentTile(3, &px, &py, 2, 70, 30));
    EXPECT_FALSE(ParentTile(-1, &px, &py, 2, 70, 30));
    // Row before column, in hexadecimal: level 0 gives row 30 >> 2 = 7 and column 70 >> 2 = 17,
    // which is written 11.
    const char* names[] = {"A_07_11", "B_0F_23", "C_1E_46"};
    for (int level = 0; level <= 2; ++level) {
        ParentTile(level, &px, &py, 2, 70, 30);
        EXPECT_EQ(TileName(level, px, py), names[level]);
    }
    EXPECT_EQ(TileName(5, 1000, 500), "F_1F4_3E8");
    ParentTile(4, &px, &py, 5, 1000, 500);
    EXPECT_EQ(TileName(4, px, py), "E_0FA_1F0");
    EXPECT_EQ(TileName(15, 0xABCDE, 0x12345), "P_12345_ABCDE");
    // The package writer names tiles on its own; both follow the same vectors.
    struct { int level, x, y; const char* name; } cases[] = {
        {2, 70, 30, "C_1E_46"},     {5, 1000, 500, "F_1F4_3E8"},   {4, 250, 496, "E_1F0_0FA"},
        {8, 4255, 3106, "I_0C22_109F"}, {15, 0xABCDE, 0x12345, "P_12345_ABCDE"}};
    for (auto c : cases) {
        EXPECT_EQ(TileName(c.level, c.x, c.y), c.name);
        EXPECT_EQ(PackageTileName(c.level, c.x, c.y), c.name);
    }

    int xs[4], ys[4], widths[4];
    // Child row 0 doubles its factor from 4 to 8 and so holds one child of width 8; child row 1
    // keeps 4 and holds two.
    ASSERT_EQ(ChildTiles(0, 0, 0, 4, xs, ys, widths), 3);
    EXPECT_EQ(xs[0], 0);
    EXPECT_EQ(ys[0], 0);
    EXPECT_EQ(widths[0], 8);
    EXPECT_EQ(xs[1], 0);
    EXPECT_EQ(ys[1], 1);
    EXPECT_EQ(widths[1], 4);
    EXPECT_EQ(xs[2], 4);
    EXPECT_EQ(ys[2], 1);
    EXPECT_EQ(widths[2], 4);
    EXPECT_EQ(ChildTiles(5, 100, 300, 1, xs, ys, widths), 4);
    EXPECT_EQ(ChildTiles(15, 0, 0, 1, xs, ys, widths), 0);
}

class TileFileNamesTest : public ::testing::Test
{
protected:
    // Each call rewrites S.zr3 in the same folder; the test keeps each loaded space in its own
    // block, so it is gone before the next header is written.
    TerrainSpace Load(const HeaderSpec& layout)
    {
        std::string path = folder.file("S.zr3");
        EXPECT_TRUE(WriteFile(path, WriteSpaceHeader(layout)));
        TerrainSpace space;
        EXPECT_TRUE(space.Load(path.c_str(), true));
        return space;
    }
    TemporaryFolder folder;
};

TEST_F(TileFileNamesTest, DirectoriesAndContainers)
{
    HeaderSpec layout;
    layout.shortName = "S";
    layout.directoryFlags[1] = 1;
    std::string path;
    std::string entry;
    const std::string dir = folder.path() + "/";
    {
        TerrainSpace space = Load(layout);
        ASSERT_TRUE(BuildTileFileNames(space, 2, 70, 30, &path, &entry, false));
        EXPECT_EQ(path, dir + "B_0F_23/S_C_1E_46.zrz");
        EXPECT_EQ(entry, "");
        ASSERT_TRUE(BuildTileFileNames(space, 2, 70, 30, &path, &entry, true));
        EXPECT_EQ(path, dir + "B_0F_23/S_C_1E_46.zrt");
        // Level 14 is on the grid but beyond this space's own levels. The names left by the
        // previous call must be emptied.
        EXPECT_FALSE(BuildTileFileNames(space, 14, 0, 0, &path, &entry, false));
        EXPECT_EQ(path, "");
        EXPECT_EQ(entry, "");
    }
    layout.levelFlags[2] = 1;
    layout.tileFlags[3] = 1;
    {
        TerrainSpace space = Load(layout);
        ASSERT_TRUE(BuildTileFileNames(space, 2, 70, 30, &path, &entry, false));
        EXPECT_EQ(path, dir + "B_0F_23/S_LOD_C_B_0F_23.zrl");
        EXPECT_EQ(entry, "C_1E_46.zrz");
        // Level 3 has no level container, so the tile container flag decides; (140, 60) still
        // falls in the level 1 directory, as 140 >> 2 = 35 and 60 >> 2 = 15.
        ASSERT_TRUE(BuildTileFileNames(space, 3, 140, 60, &path, &entry, true));
        EXPECT_EQ(path, dir + "B_0F_23/S_D_3C_8C.zrl");
        EXPECT_EQ(entry, "D_3C_8C.zrt");
    }
    // With no directory level left, the part of the container name after the last underscore is
    // empty and the file sits beside the header.
    layout.directoryFlags[1] = 0;
    layout.allLevelsFlags[2] = 1;  // wins over the level container
    {
        TerrainSpace space = Load(layout);
        ASSERT_TRUE(BuildTileFileNames(space, 2, 70, 30, &path, &entry, false));
        EXPECT_EQ(path, dir + "S_LODS_.zrl");
        EXPECT_EQ(entry, "C_1E_46.zrz");
    }
}

}  // namespace
