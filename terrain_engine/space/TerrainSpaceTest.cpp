/*
 * Runs the header reader on packages made by WriteSpaceHeader, some of them damaged afterwards.
 * Most tests write the bytes to a temporary folder and go through Load, which also covers the file
 * handling and the directory. The malformed tables go straight to Parse. Where damage is meant to
 * be caught by some other check, verification is off, so that a stale integrity word can't be the
 * cause of the refusal.
 */
#include <gtest/gtest.h>

#include "terrain_engine/space/SpaceIntegrity.h"
#include "terrain_engine/space/TerrainSpace.h"
#include "platform/testing/TemporaryFolder.h"
#include "tools/terrain_package/PackageWriter.h"

namespace {

class TerrainSpaceTest : public ::testing::Test
{
protected:
    // Calls without a name share one path, so a test's later header takes the place of its earlier
    // one.
    std::string Write(const std::vector<uint8_t>& bytes, const std::string& name = "S.zr3")
    {
        std::string path = folder.file(name);
        EXPECT_TRUE(WriteFile(path, bytes));
        return path;
    }
    TemporaryFolder folder;
};

TEST_F(TerrainSpaceTest, MinimumSizeAndVersions)
{
    HeaderSpec layout;
    std::vector<uint8_t> bytes = WriteSpaceHeader(layout);
    // A header without layers has exactly the smallest size that is accepted.
    ASSERT_EQ(bytes.size(), 6044u);
    TerrainSpace space;
    ASSERT_TRUE(space.Load(Write(bytes).c_str(), true));
    EXPECT_EQ(space.LevelCount(), 14);
    EXPECT_EQ(space.LayerCount(), 0);
    EXPECT_EQ(space.Directory(), folder.path() + "/");
    EXPECT_EQ(space.DataFlags(), 0u);

    // One byte below the minimum.
    bytes.pop_back();
    EXPECT_FALSE(space.Load(Write(bytes).c_str(), false));  // 6043 bytes

    layout.version = 1;
    // Level 15 exists only in version 1; with version 0 this flag would not be copied.
    layout.directoryFlags[15] = 1;
    ASSERT_TRUE(space.Load(Write(WriteSpaceHeader(layout)).c_str(), true));
    EXPECT_EQ(space.LevelCount(), 16);
    EXPECT_TRUE(space.IsDirectoryLevel(15));
    layout.version = 2;
    EXPECT_FALSE(space.Load(Write(WriteSpaceHeader(layout)).c_str(), false));
    EXPECT_FALSE(space.Load(folder.file("missing.zr3").c_str(), false));
}

TEST_F(TerrainSpaceTest, IntegrityWordIsCheckedOnlyWhenAsked)
{
    HeaderSpec layout;
    layout.firstText = "Alps";
    std::vector<uint8_t> bytes = WriteSpaceHeader(layout);
    TerrainSpace space;
    // The word the writer put last is the engine's check value.
    uint32_t last = bytes[6040] | bytes[6041] << 8 | bytes[6042] << 16 | static_cast<uint32_t>(bytes[6043]) << 24;
    // With 6044 bytes the stored word starts at 6040, as 6044 - 4 is already a multiple of 4.
    EXPECT_EQ(last, SpaceIntegrityWord(bytes.data(), bytes.size()));
    // Flips one bit of the stored word and leaves the data it covers alone, so only the verifying
    // load may fail.
    bytes.back() ^= 0x40;
    std::string path = Write(bytes);
    EXPECT_TRUE(space.Load(path.c_str(), false));
    EXPECT_FALSE(space.Load(path.c_str(), true));
    bytes[4] = 'x';  // the magic
    // This byte alone fails the comparison with ZR3, before the version is looked at.
    bytes[0] = 'X';
    EXPECT_FALSE(space.Load(Write(bytes).c_str(), false));
}

TEST_F(TerrainSpaceTest, LayersAreReadScaledAndDescribed)
{
    HeaderSpec layout;
    layout.shortName = "ALPS";
    LayerSpec skipped;
    // A first word other than 0 makes the reader skip the record. The mesh flag below must then
    // appear neither in the layer nor in DataFlags.
    skipped.firstWord = 7;
    skipped.flags[2] = 0x4;
    LayerSpec layer;
    layer.flags[2] = 0x1;
    layer.flags[3] = 0x8;
    layer.textureSizeExponent[3] = 2;
    layer.sourceLevel[2] = 1;
    layer.meshParameter[2] = 0.5f;
    // In the order x0, x1, y0, y1 and in level-13 units, as the space has 14 levels. Reading
    // multiplies them by 4, so 1, 2, 3, 4 become 4, 8, 12, 16.
    layer.rects = {{1, 2, 3, 4}, {10, 20, 30, 40}};
    layout.layers = {skipped, layer};
    TerrainSpace space;
    ASSERT_TRUE(space.Load(Write(WriteSpaceHeader(layout)).c_str(), true));
    ASSERT_EQ(space.LayerCount(), 2);
    EXPECT_EQ(space.Layer(0)->RectCount(), 0);  // kept at its reset values
    EXPECT_EQ(space.Layer(0)->flags[2], 0);
    const SpaceLayer* read = space.Layer(1);
    CoverageRect rect{};
    ASSERT_TRUE(read->GetRect(0, &rect));
    EXPECT_EQ(rect.x0, 4);
    EXPECT_EQ(rect.x1, 8);
    EXPECT_EQ(rect.y0, 12);
    EXPECT_EQ(rect.y1, 16);
    EXPECT_FALSE(read->GetRect(2, &rect));
    // No texel size is given, so it is derived: 64 * 4 - 4 = 252 texels at level 3.
    EXPECT_DOUBLE_EQ(read->texelSize[3], 11.25 / 8 / 252);
    // Elevation 0x1 and texture 0x8 from the second layer, without the 0x4 of the skipped one.
    EXPECT_EQ(space.DataFlags(), 0x9u);

    szrSpaceInfo info;
    space.Describe(&info);
    EXPECT_STREQ(info.shortName, "ALPS");
    EXPECT_STREQ(info.firstText, "Synthetic terrain");
    EXPECT_EQ(info.layerCount, 2);
    szrLayerInfo layerInfo;
    read->Describe(&layerInfo);
    EXPECT_EQ(layerInfo.sourceLevel[2], 1);
    EXPECT_FLOAT_EQ(layerInfo.meshParameter[2], 0.5f);
    EXPECT_EQ(layerInfo.rectCount, 2);
}

TEST_F(TerrainSpaceTest, TextsFillingTheirFieldAreCutWhenHandedOut)
{
    HeaderSpec layout;
    // Fills the field with no room for a terminator. The space keeps all 16 characters, while the
    // 16-byte field handed out holds 15 and a terminator.
    layout.shortName = std::string(16, 'N');
    layout.firstText = std::string(300, 'F');
    TerrainSpace space;
    ASSERT_TRUE(space.Load(Write(WriteSpaceHeader(layout)).c_str(), true));
    szrSpaceInfo info;
    space.Describe(&info);
    EXPECT_EQ(std::string(info.shortName), std::string(15, 'N'));
    // The handed-out field has 256 bytes, one of them for the terminator.
    EXPECT_EQ(std::string(info.firstText), std::string(255, 'F'));
    EXPECT_EQ(std::string(space.ShortName()), std::string(16, 'N'));
}

// Counts and lengths from the file are checked against it before use.
TEST_F(TerrainSpaceTest, MalformedTablesAreRefused)
{
    HeaderSpec layout;
    LayerSpec layer;
    layer.rects = {{0, 1, 0, 1}};
    layout.layers = {layer};
    std::vector<uint8_t> good = WriteSpaceHeader(layout);
    TerrainSpace space;
    ASSERT_TRUE(space.Parse(good.data(), good.size(), false));

    // Writes a little-endian word into a fresh copy, so no case carries over into the next.
    auto patched = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> bytes = good;
        for (int i = 0; i < 4; ++i)
            bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
        return bytes;
    };
    // The table has one entry of 8 bytes, so the record starts at 1956, and its length is the word
    // at 1952.
    const size_t record = 1948 + 8;
    const size_t rectCount = record + 4124 + 41 * 14;
    // Each case breaks one rule. A count of 0x10000000 needs a 2 GiB table, a length of 100 falls
    // short of the 4706 bytes that 14 levels need, and 1000000 rectangles would take 20 million
    // bytes.
    struct { const char* what; size_t at; uint32_t value; } cases[] = {
        {"negative layer count", 1944, 0xFFFFFFFF},
        {"layer table past the end", 1944, 0x10000000},
        {"record past the end", 1952, 0x7FFFFFFF},
        {"negative record length", 1952, 0x80000000},
        {"record too short for its fields", 1952, 100},
        {"rectangles past the record", rectCount, 1000000},
        {"negative rectangle count", rectCount, 0xFFFFFFFF},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes = patched(c.at, c.value);
        EXPECT_FALSE(space.Parse(bytes.data(), bytes.size(), false)) << c.what;
        // The space held a layer from the good header, so 0 shows that a refusal leaves nothing of
        // it behind.
        EXPECT_EQ(space.LayerCount(), 0) << c.what;
    }
    // The slash is what gets this name refused, since it would lead tile file names out of the
    // folder.
    layout.shortName = "../up";
    std::vector<uint8_t> escaping = WriteSpaceHeader(layout);
    EXPECT_FALSE(space.Parse(escaping.data(), escaping.size(), false));
}

}  // namespace
