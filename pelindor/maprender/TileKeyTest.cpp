#include "pelindor/maprender/TileKey.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(TileKeyTest, TextWrapsLongitudeAndRoundsToFourDecimals)
{
    struct Case {
        int code;
        double longitude, latitude;
        const char* text;
    };
    const Case cases[] = {
        {4, 8.25, 46.75, "4_8.2500_46.7500"},
        {16, -1, 45, "16_-1.0000_45.0000"},
        {64, 180, -4, "64_-180.0000_-4.0000"},
        {64, 184, 0, "64_-176.0000_0.0000"},
        {1, -180.0625, 10, "1_179.9375_10.0000"},
        {-1, -0.0, -0.0, "-1_0.0000_0.0000"},
        {0, 7.03125, 45.96875, "0_7.0312_45.9688"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TileKey::text(c.code, c.longitude, c.latitude), c.text) << c.code << " " << c.longitude;
}

TEST(TileKeyTest, ParsedKeysGiveFoldersAndStoredPaths)
{
    struct Case {
        const char* key;
        int code;
        double longitude, latitude;
        int folderLongitude, folderLatitude;
        const char* packagePath;
    };
    const Case cases[] = {
        {"4_8.2500_46.7500", 4, 8.25, 46.75, 8, 46, "/8/46/4_8.2500_46.7500.png"},
        {"4_-0.2500_46.7500", 4, -0.25, 46.75, 0, 46, "/0/46/4_-0.2500_46.7500.png"},
        {"4_-1.2500_46.7500", 4, -1.25, 46.75, -1, 46, "/-1/46/4_-1.2500_46.7500.png"},
        {"16_-1.0000_-45.0000", 16, -1, -45, -1, -45, "/-1/-45/16_-1.0000_-45.0000.png"},
        // Loose pieces read as far as they are numbers.
        {"8_7.5x_46", 8, 7.5, 46, 7, 46, "/7/46/8_7.5x_46.png"},
        {"x_abc_", 0, 0, 0, 0, 0, "/0/0/x_abc_.png"},
        // A corner beyond any folder number clamps instead of overflowing.
        {"4_1e300_0", 4, 1e300, 0, 2147483647, 0, "/2147483647/0/4_1e300_0.png"},
    };
    for (const Case& c : cases) {
        const auto key = TileKey::parse(c.key);
        ASSERT_TRUE(key) << c.key;
        EXPECT_EQ(key->code(), c.code) << c.key;
        EXPECT_DOUBLE_EQ(key->longitude(), c.longitude) << c.key;
        EXPECT_DOUBLE_EQ(key->latitude(), c.latitude) << c.key;
        EXPECT_EQ(key->folderLongitude(), c.folderLongitude) << c.key;
        EXPECT_EQ(key->folderLatitude(), c.folderLatitude) << c.key;
        EXPECT_EQ(key->packagePath("png"), c.packagePath) << c.key;
        EXPECT_EQ(key->folderPath("msk"), std::string(c.packagePath + 1, std::strlen(c.packagePath) - 5) + ".msk");
    }
}

TEST(TileKeyTest, OnlyThreePiecesAndFiniteCornersNameATile)
{
    for (const char* text : {"4_8.25", "4", "", "4_8.25_46.75_1", "___", "4_nan_46", "4_8_inf"})
        EXPECT_FALSE(TileKey::parse(text)) << text;
    EXPECT_TRUE(TileKey::parse("4__"));
}

TEST(TileKeyTest, SpansHalveDownToTheSmallestCodes)
{
    EXPECT_DOUBLE_EQ(TileKey::span(64), 4);
    EXPECT_DOUBLE_EQ(TileKey::span(16), 1);
    EXPECT_DOUBLE_EQ(TileKey::span(4), 0.25);
    EXPECT_DOUBLE_EQ(TileKey::span(1), 1.0 / 16);
    EXPECT_DOUBLE_EQ(TileKey::span(0), 1.0 / 32);
    EXPECT_DOUBLE_EQ(TileKey::span(-1), 1.0 / 64);
}

TEST(TileKeyTest, ParentCutCoversTheTileInsideTheCoarserTile)
{
    struct Case {
        const char* key;
        const char* parent;
        double left, top, size;
    };
    const Case cases[] = {
        // Code 8 inside code 16: the south-west quarter is the lower left.
        {"8_7.0000_46.0000", "16_7.0000_46.0000", 0, 0.5, 0.5},
        {"8_7.5000_46.5000", "16_7.0000_46.0000", 0.5, 0, 0.5},
        {"8_-0.5000_-0.5000", "16_-1.0000_-1.0000", 0.5, 0, 0.5},
        {"2_8.1250_46.7500", "4_8.0000_46.7500", 0.5, 0.5, 0.5},
        {"32_-178.0000_44.0000", "64_-180.0000_44.0000", 0.5, 0.5, 0.5},
        {"4_8.2500_46.7500", "16_8.0000_46.0000", 0.25, 0, 0.25},
        {"1_8.0625_46.0000", "4_8.0000_46.0000", 0.25, 0.75, 0.25},
    };
    for (const Case& c : cases) {
        const auto cut = TileKey::parse(c.key)->parentCut();
        ASSERT_TRUE(cut) << c.key;
        EXPECT_EQ(cut->parentKey, c.parent) << c.key;
        EXPECT_DOUBLE_EQ(cut->left, c.left) << c.key;
        EXPECT_DOUBLE_EQ(cut->top, c.top) << c.key;
        EXPECT_DOUBLE_EQ(cut->size, c.size) << c.key;
    }
    for (const char* top : {"64_8.0000_44.0000", "0_8.0000_46.0000", "-1_8.0000_46.0000", "128_0.0000_0.0000"})
        EXPECT_FALSE(TileKey::parse(top)->parentCut()) << top;
}

} // namespace
