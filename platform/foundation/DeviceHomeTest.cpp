#include "platform/foundation/DeviceHome.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/NSPathUtilities.h"

namespace {

std::string firstPath(NSSearchPathDirectory directory)
{
    Ref<NSArray> paths = NSSearchPathForDirectoriesInDomains(directory, NSUserDomainMask, true);
    return paths->count() == 1 ? dynamic_cast<NSString*>(paths->objectAtIndex(0).get())->text() : "<none>";
}

bool isFolder(const std::string& path)
{
    return std::filesystem::is_directory(path);
}

TEST(DeviceHomeTest, LaysOutTheStandardFoldersOfTheHomeOnFirstUse)
{
    TemporaryDevice device;
    EXPECT_FALSE(isFolder(device.home()));
    EXPECT_EQ(NSHomeDirectory()->text(), device.home());
    for (const char* folder : {"Documents", "Library/Caches", "Library/Preferences", "tmp"})
        EXPECT_TRUE(isFolder(device.home() + "/" + folder)) << folder;

    EXPECT_EQ(firstPath(NSDocumentDirectory), device.home() + "/Documents");
    EXPECT_EQ(firstPath(NSLibraryDirectory), device.home() + "/Library");
    EXPECT_EQ(firstPath(NSCachesDirectory), device.home() + "/Library/Caches");
    EXPECT_EQ(NSTemporaryDirectory()->text(), device.home() + "/tmp/");
    EXPECT_EQ(NSSearchPathForDirectoriesInDomains(NSDocumentDirectory, NSSearchPathDomainMask(0), true)->count(), 0u);

    // A folder removed while the home is in use comes back when the home is set again.
    std::filesystem::remove_all(device.home() + "/Documents");
    DeviceHome::setPath(device.home() + "/");
    EXPECT_EQ(DeviceHome::path(), device.home());
    EXPECT_TRUE(isFolder(device.home() + "/Documents"));
}

TEST(DeviceHomeTest, TakesTheHomeFromTheEnvironmentUnlessOneIsSet)
{
    TemporaryDevice device;
    std::string fromEnvironment = device.root() + "/environment-home";
    DeviceHome::setPath("");
    ::setenv("PELINDOR_HOME", fromEnvironment.c_str(), 1);
    EXPECT_EQ(DeviceHome::path(), fromEnvironment);
    EXPECT_TRUE(isFolder(fromEnvironment + "/Library/Preferences"));

    DeviceHome::setPath(device.home());
    EXPECT_EQ(DeviceHome::path(), device.home());
    ::unsetenv("PELINDOR_HOME");

    ::setenv("XDG_DATA_HOME", (device.root() + "/data").c_str(), 1);
    EXPECT_EQ(DeviceHome::userDataFolder(), device.root() + "/data/pelindor");
    ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
