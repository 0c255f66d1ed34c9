#include "app/store/MapStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/foundation/DeviceHomeTestSupport.h"

namespace {

namespace fs = std::filesystem;

class MapStoreTest : public ::testing::Test {
protected:
    std::string homeFile(const std::string& path) const { return device.home() + "/" + path; }

    TemporaryDevice device;
};

TEST_F(MapStoreTest, OlderPackageFoldersMoveIntoThePrivateDocuments)
{
    TemporaryDevice::writeFile(homeFile("Documents/MapPackages/old.hpk"), "from the documents");
    TemporaryDevice::writeFile(homeFile("Library/Caches/MapPackages/cached.hpk"), "from the caches");

    const std::string folder = MapStore::cachedMapsPackagesPath();

    EXPECT_EQ(fs::path(folder), fs::path(homeFile("Library/Private Documents/MapPackages")));
    EXPECT_EQ(TemporaryDevice::readFile(folder + "/old.hpk"), "from the documents");
    EXPECT_EQ(TemporaryDevice::readFile(folder + "/cached.hpk"), "from the caches");
    EXPECT_FALSE(fs::exists(homeFile("Documents/MapPackages")));
    EXPECT_FALSE(fs::exists(homeFile("Library/Caches/MapPackages")));
    EXPECT_EQ(MapStore::cachedMapsPackagesPath(), folder) << "resolved once";
}

TEST_F(MapStoreTest, SharedMapPackagesMoveIntoThePackagesFolder)
{
    const std::string folder = MapStore::cachedMapsPackagesPath();
    TemporaryDevice::writeFile(folder + "/a.hpk", "installed before");
    TemporaryDevice::writeFile(homeFile("Documents/a.hpk"), "a again");
    TemporaryDevice::writeFile(homeFile("Documents/B.HPK"), "b");
    TemporaryDevice::writeFile(homeFile("Documents/notes.txt"), "notes");

    const std::vector<std::string> moved = MapStore::importMapsFromITunesFolder();

    EXPECT_EQ(moved, (std::vector<std::string> {folder + "/B.HPK", folder + "/a.hpk"}));
    EXPECT_EQ(TemporaryDevice::readFile(folder + "/a.hpk"), "a again") << "the shared copy replaces the older one";
    EXPECT_EQ(TemporaryDevice::readFile(folder + "/B.HPK"), "b");
    EXPECT_FALSE(fs::exists(homeFile("Documents/a.hpk")));
    EXPECT_TRUE(fs::exists(homeFile("Documents/notes.txt")));
    EXPECT_TRUE(MapStore::importMapsFromITunesFolder().empty());
}

}  // namespace
