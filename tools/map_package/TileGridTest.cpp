/*
 * Pins down the tile grid by worked values: the text of keys and stored paths, the span of each
 * kind of code, and which tiles cover a box. The expected strings are written out in full, so a
 * change in rounding, wrapping, truncation or tile order shows up as a failed comparison.
 */
#include "tools/map_package/TileGrid.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(TileGrid, KeysAndStoredPathsFollowTheGrid)
{
    struct Case {
        TileGrid::Tile tile;
        const char* key;
        const char* path;
    };
    const Case cases[] = {
        {{4, 8.25, 46.75}, "4_8.2500_46.7500", "/8/46/4_8.2500_46.7500.png"},
        {{16, -1, 45}, "16_-1.0000_45.0000", "/-1/45/16_-1.0000_45.0000.png"},
        // Folders truncate toward zero.
        {{4, -0.25, 46.75}, "4_-0.2500_46.7500", "/0/46/4_-0.2500_46.7500.png"},
        {{4, -1.25, -46.75}, "4_-1.2500_-46.7500", "/-1/-46/4_-1.2500_-46.7500.png"},
        // Longitudes wrap into [-180, 180).
        {{64, 180, 0}, "64_-180.0000_0.0000", "/-180/0/64_-180.0000_0.0000.png"},
        {{1, 7.9375, 43.9375}, "1_7.9375_43.9375", "/7/43/1_7.9375_43.9375.png"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TileGrid::key(c.tile), c.key);
        EXPECT_EQ(TileGrid::storedPath(c.tile, "png"), c.path);
    }
    // The extension changes only the ending; folder and key stay the same.
    EXPECT_EQ(TileGrid::storedPath({4, 8.25, 46.75}, "mask"), "/8/46/4_8.2500_46.7500.mask");
}

TEST(TileGrid, SpansHalveDownToTheFinestCodes)
{
    // Codes from 1 up scale linearly, while 0 and -1 have spans of their own, so both sides of
    // that change are covered.
    EXPECT_DOUBLE_EQ(TileGrid::span(64), 4);
    EXPECT_DOUBLE_EQ(TileGrid::span(4), 0.25);
    EXPECT_DOUBLE_EQ(TileGrid::span(1), 1.0 / 16);
    EXPECT_DOUBLE_EQ(TileGrid::span(0), 1.0 / 32);
    EXPECT_DOUBLE_EQ(TileGrid::span(-1), 1.0 / 64);
}

TEST(TileGrid, TilesCoveringABoxStopAtItsEdges)
{
    const GeoBox region{7.0, 43.5, 8.0, 44.0};
    const std::vector<TileGrid::Tile> coarse = TileGrid::tilesCovering(64, region);
    // At 4 degrees a tile, 7.0 / 4 and 43.5 / 4 round down to 1 and 10, so the single tile starts
    // at 4, 40.
    ASSERT_EQ(coarse.size(), 1u);
    EXPECT_EQ(TileGrid::key(coarse[0]), "64_4.0000_40.0000");
    const std::vector<TileGrid::Tile> quarter = TileGrid::tilesCovering(4, region);
    // Four columns from 7.0 and two rows from 43.5.
    ASSERT_EQ(quarter.size(), 8u);  // an edge on a tile edge starts no further tile
    EXPECT_EQ(TileGrid::key(quarter.front()), "4_7.0000_43.5000");
    EXPECT_EQ(TileGrid::key(quarter.back()), "4_7.7500_43.7500");
    // A box across the prime meridian and the equator.
    const std::vector<TileGrid::Tile> around = TileGrid::tilesCovering(16, {-0.5, -0.5, 0.5, 0.5});
    std::vector<std::string> keys;
    for (const TileGrid::Tile& tile : around)
        keys.push_back(TileGrid::key(tile));
    // Rounding down turns -0.5 into -1, so tiles on both sides of zero are found. The order
    // matters here: west to east within a row, the southern row first.
    EXPECT_EQ(keys, (std::vector<std::string>{"16_-1.0000_-1.0000", "16_0.0000_-1.0000", "16_-1.0000_0.0000",
                                              "16_0.0000_0.0000"}));
}
