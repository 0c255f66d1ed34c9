/*
 * These tests work on the real file system. They check that a folder lasts as long as its object,
 * takes nested and hidden entries with it, gets a path of its own, and reports a failed creation
 * as a std::system_error.
 */
#include "platform/testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace {

TEST(TemporaryFolder, IsARealFolderRemovedWithEverythingInIt)
{
    // Declared outside the block so that the path can still be checked after the folder's
    // destructor has run.
    std::string path;
    {
        TemporaryFolder folder("pelindor-folder");
        path = folder.path();
        ASSERT_TRUE(std::filesystem::is_directory(path));
        // Searching backwards from position 0 can match only at the start, so 0 means the name
        // begins with the prefix.
        EXPECT_EQ(std::filesystem::path(path).filename().string().rfind("pelindor-folder-", 0), 0u) << path;
        TemporaryFolder::write(folder.file("a.bin"), "x");
        std::filesystem::create_directories(folder.file("deeper/still"));
        TemporaryFolder::write(folder.file("deeper/still/.hidden"), "y");
        EXPECT_EQ(TemporaryFolder::read(folder.file("deeper/still/.hidden")), "y");
        // Only one level is listed: "still" and ".hidden" lie deeper and do not appear.
        EXPECT_EQ(folder.entries(), (std::vector<std::string>{"a.bin", "deeper"}));
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(TemporaryFolder, TwoFoldersNeverShareAPath)
{
    TemporaryFolder first, second;
    EXPECT_NE(first.path(), second.path());
}

TEST(TemporaryFolder, ThatCannotBeMadeThrowsWithThePathAndTheReason)
{
    TemporaryFolder outer;
    const std::string file = outer.file("plain-file");
    TemporaryFolder::write(file, "x");
    // A folder cannot be made inside a file, not even by root.
    try {
        TemporaryFolder inner("inner", file);
        FAIL() << "made " << inner.path();
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::not_a_directory);
        EXPECT_NE(std::string(error.what()).find(file + "/inner-"), std::string::npos) << error.what();
    }
}

}  // namespace
