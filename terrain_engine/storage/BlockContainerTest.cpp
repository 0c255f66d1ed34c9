/*
 * Checks the container reader and the cache above it on small files written into a temporary
 * folder. A shared fixture builds a three-entry container and reads back whatever entry is
 * selected. One test covers look-up and reading, one feeds in damaged trailers and records, and
 * the last follows how TileFileCache shares and replaces its slots.
 */
#include <gtest/gtest.h>

#include <set>

#include "terrain_engine/storage/BlockContainer.h"
#include "terrain_engine/storage/TileFileCache.h"
#include "platform/testing/TemporaryFolder.h"
#include "tools/terrain_package/PackageWriter.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

class BlockContainerTest : public ::testing::Test
{
protected:
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::string path = folder.file(name);
        EXPECT_TRUE(WriteFile(path, bytes));
        return path;
    }
    // The entries are passed out of order, so the look-ups also depend on the writer sorting them.
    // Their lengths, 3, 1 and 2, differ so that a mixed-up entry shows.
    std::string ThreeEntries(const std::string& name = "three.zrl")
    {
        return Write(name, WriteContainer({{"C_01.zrz", Bytes("ccc")}, {"A_01.zrz", Bytes("a")},
                                           {"B_01.zrz", Bytes("bb")}}));
    }
    static std::string Read(BlockContainer& container)
    {
        std::string text(static_cast<size_t>(container.EntrySize()), '\0');
        EXPECT_EQ(container.ReadEntry(text.data(), text.size()), text.size());
        return text;
    }
    TemporaryFolder folder;
};

TEST_F(BlockContainerTest, FindsEachSortedEntryAndNothingBetween)
{
    std::string path = ThreeEntries();
    BlockContainer container;
    for (std::string name : {"A_01.zrz", "B_01.zrz", "C_01.zrz"}) {
        ASSERT_TRUE(container.FindEntry(path.c_str(), name.c_str(), true)) << name;
        // The expected text follows from the name: B gives 2 copies of 66 + 32 = 98, which is b.
        EXPECT_EQ(Read(container), std::string(static_cast<size_t>(name[0] - 'A' + 1), static_cast<char>(name[0] + 32)));
    }
    // Names between two records, before the first, after the last, and one that merely begins with
    // a stored name.
    for (const char* missing : {"A_02.zrz", "B_00.zrz", "0", "D", "C_01.zrz.x"})
        EXPECT_FALSE(container.FindEntry(path.c_str(), missing, true)) << missing;
    EXPECT_EQ(container.SelectedName(), "C_01.zrz");  // a failed look-up keeps the selection

    // Reads stop at the entry's end, however much is asked for.
    ASSERT_TRUE(container.FindEntry(path.c_str(), "B_01.zrz", false));
    char buffer[64];
    EXPECT_EQ(container.ReadEntry(buffer, sizeof buffer), 2u);
    EXPECT_EQ(container.ReadEntry(buffer, sizeof buffer), 0u);
    container.CloseEntry();
    EXPECT_EQ(container.EntrySize(), 0);
    EXPECT_FALSE(container.FindEntry(nullptr, "A", true));
}

TEST_F(BlockContainerTest, BrokenTrailersAndDirectoriesAreRefused)
{
    std::vector<uint8_t> good = WriteContainer({{"A_01.zrz", Bytes("abc")}});
    // Overwrites one little-endian word of a good file, counted from its end: 12 is the second
    // trailer word, 8 the name width, 4 the count.
    auto patched = [&](size_t fromEnd, int32_t value) {
        std::vector<uint8_t> bytes = good;
        for (int i = 0; i < 4; ++i)
            bytes[bytes.size() - fromEnd + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
        return bytes;
    };
    // The trailer stays good here, so the container opens and only the entry check in FindEntry
    // turns it down.
    std::vector<uint8_t> badOffset = good;
    badOffset[4 + 3 + 32] = 0x7F;  // the first record's offset, far past the end
    struct { const char* what; std::vector<uint8_t> bytes; } cases[] = {
        {"name width 7", patched(8, 7)},
        {"second word not 0", patched(12, 1)},
        {"negative count", patched(4, -1)},
        {"directory larger than the file", patched(4, 1000000)},
        {"huge name width", patched(8, 0x7FFFFFF0)},
        {"shorter than a trailer", std::vector<uint8_t>(good.end() - 15, good.end())},
        {"entry past the end", badOffset},
    };
    for (const auto& c : cases) {
        std::string path = Write("bad.zrl", c.bytes);
        // A new reader for each case: one still open on the same path would skip the trailer
        // checks.
        BlockContainer container;
        EXPECT_FALSE(container.FindEntry(path.c_str(), "A_01.zrz", true)) << c.what;
    }
    std::string empty = Write("empty.zrl", WriteContainer({}));
    BlockContainer container;
    EXPECT_FALSE(container.FindEntry(empty.c_str(), "A_01.zrz", true));
    EXPECT_TRUE(container.IsOpen());  // a container of no entries opens
}

TEST_F(BlockContainerTest, CacheKeepsOneSlotPerContainerAndReplacesTheLeastRecent)
{
    TileFileCache cache;
    std::string path = ThreeEntries();
    ASSERT_NE(cache.GetOpenContainer(path.c_str(), "A_01.zrz"), nullptr);
    BlockContainer* second = cache.GetOpenContainer(path.c_str(), "C_01.zrz");
    ASSERT_NE(second, nullptr);
    // The cache hands back the same object with another entry selected, so a pointer obtained
    // earlier sees the new selection too.
    BlockContainer* again = cache.GetOpenContainer(path.c_str(), "A_01.zrz");
    EXPECT_EQ(again, second);
    EXPECT_EQ(again->SelectedName(), "A_01.zrz");
    int open = 0;
    for (int i = 0; i < TileFileCache::kSlots; ++i)
        open += cache.ContainerSlot(i).IsOpen();
    EXPECT_EQ(open, 1);
    EXPECT_EQ(cache.GetOpenContainer(path.c_str(), "missing"), nullptr);
    EXPECT_NE(cache.GetOpenContainer(path.c_str(), "B_01.zrz"), nullptr);  // still open

    // Four slots fill with paths 0 to 3, path 0 is asked for again, and path 4 then takes the
    // place of path 1, the one unused longest.
    std::vector<std::string> paths = {path};
    for (int i = 1; i < 5; ++i)
        paths.push_back(ThreeEntries("c" + std::to_string(i) + ".zrl"));
    for (int i = 1; i < 4; ++i)
        ASSERT_NE(cache.GetOpenContainer(paths[static_cast<size_t>(i)].c_str(), "A_01.zrz"), nullptr);
    ASSERT_NE(cache.GetOpenContainer(paths[0].c_str(), "A_01.zrz"), nullptr);  // the first is now recent
    ASSERT_NE(cache.GetOpenContainer(paths[4].c_str(), "A_01.zrz"), nullptr);
    std::set<std::string> held;
    for (int i = 0; i < TileFileCache::kSlots; ++i)
        held.insert(cache.ContainerSlot(i).Path());
    EXPECT_EQ(held, (std::set<std::string>{paths[0], paths[2], paths[3], paths[4]}));

    // Two bytes are too short for a trailer, so this opens only as a plain file.
    std::string notContainer = Write("loose.zrz", Bytes("ZR"));
    EXPECT_EQ(cache.GetOpenContainer(notContainer.c_str(), "A_01.zrz"), nullptr);
    CQRFile* file = cache.GetOpenFile(notContainer.c_str());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Size(), 2);
    EXPECT_EQ(cache.GetOpenFile(notContainer.c_str()), file);
    EXPECT_EQ(cache.GetOpenFile(folder.file("none").c_str()), nullptr);
}

}  // namespace
