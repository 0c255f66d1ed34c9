#include "platform/testing/BuildFolders.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(BuildFolders, FindTheBuildAboveThisTestAndTheCheckoutItBuilds)
{
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
    const std::filesystem::path build = BuildFolders::build();
    EXPECT_EQ(program.string().rfind(build.string() + "/", 0), 0u) << program << " is not below " << build;
    EXPECT_TRUE(std::filesystem::exists(build / "CMakeCache.txt")) << build;

    // The checkout holds this very test, and its resources are the bundle's.
    EXPECT_TRUE(std::filesystem::exists(BuildFolders::source() / "platform/testing/BuildFoldersTest.cpp"))
        << BuildFolders::source();
    EXPECT_TRUE(std::filesystem::exists(BuildFolders::resources() + "/diclangen.json")) << BuildFolders::resources();
}

TEST(BuildFolders, SnapshotsAreAFolderOfTheBuild)
{
    const std::filesystem::path snapshots = BuildFolders::snapshots();
    EXPECT_EQ(snapshots, BuildFolders::build() / "snapshots");
    EXPECT_TRUE(std::filesystem::is_directory(snapshots));
}

}
