/*
 * Checks both ends of a temporary folder's life: it exists and takes files until its scope ends,
 * and a folder that cannot be made throws instead of leaving an empty path.
 */
#include "terrain_engine/testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <system_error>

namespace {

TEST(TemporaryFolder, IsARealFolderRemovedWithItsFiles)
{
    std::string path;
    {
        TemporaryFolder folder;
        // Copied, because the folder object is gone when the last check needs the path.
        path = folder.Path();
        ASSERT_FALSE(path.empty());
        EXPECT_TRUE(std::filesystem::is_directory(path));
        // The unnamed stream closes at the end of the statement, so the file exists before the
        // next check.
        std::ofstream(folder.File("a.bin")) << "x";
        EXPECT_TRUE(std::filesystem::exists(folder.File("a.bin")));
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(TemporaryFolder, ThatCannotBeMadeThrowsWithTheReason)
{
    TemporaryFolder outer;
    const std::string file = outer.File("plain-file");
    std::ofstream(file) << "x";
    // A folder cannot be made inside a file, not even by root.
    try {
        TemporaryFolder inner(file);
        FAIL() << "made " << inner.Path();
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::not_a_directory);
        // Stops at the fixed part of the name, since the characters after it may vary.
        EXPECT_NE(std::string(error.what()).find(file + "/terrain-"), std::string::npos) << error.what();
    }
}

}  // namespace
