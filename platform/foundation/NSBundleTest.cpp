#include "platform/foundation/NSBundle.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/foundation/DeviceHomeTestSupport.h"

namespace {

TEST(NSBundleTest, TheProjectResourcesAreTheDefaultBundle)
{
    NSBundle* bundle = NSBundle::mainBundle();
    std::string folder = bundle->resourcePath()->text();
    EXPECT_TRUE(std::filesystem::exists(folder + "/Info.plist")) << folder;
    ASSERT_TRUE(bundle->bundleIdentifier());
    EXPECT_EQ(bundle->bundleIdentifier()->text(), "ch.quorvik.pld");
    auto* version = dynamic_cast<NSString*>(bundle->objectForInfoDictionaryKey("CFBundleVersion").get());
    ASSERT_NE(version, nullptr);
    EXPECT_FALSE(version->text().empty());
    EXPECT_FALSE(bundle->objectForInfoDictionaryKey("NoSuchKey"));
}

TEST(NSBundleTest, ReadsTheInformationOfTheFolderInUse)
{
    TemporaryDevice device;
    std::string defaultFolder = NSBundle::mainBundle()->resourcePath()->text();
    std::string folder = device.useOwnResources();
    EXPECT_EQ(NSBundle::mainBundle()->resourcePath()->text(), folder);
    EXPECT_FALSE(NSBundle::mainBundle()->bundleIdentifier());

    TemporaryDevice::writeFile(folder + "/other/Info.plist",
                               "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key>"
                               "<string>org.example.other</string></dict></plist>");
    ::setenv("PELINDOR_RESOURCES", (folder + "/other").c_str(), 1);
    NSBundle::setResourcePath("");
    EXPECT_EQ(NSBundle::mainBundle()->bundleIdentifier()->text(), "org.example.other");
    ::unsetenv("PELINDOR_RESOURCES");
    EXPECT_EQ(NSBundle::mainBundle()->resourcePath()->text(), defaultFolder);
    EXPECT_EQ(NSBundle::mainBundle()->bundleIdentifier()->text(), "ch.quorvik.pld");
}

TEST(NSBundleTest, FindsAResourceInItsFolderAndNeverOutsideIt)
{
    TemporaryDevice device;
    std::string folder = device.useOwnResources();
    TemporaryDevice::writeFile(folder + "/dial.png", "picture");
    TemporaryDevice::writeFile(device.root() + "/secret.png", "outside");
    NSBundle* bundle = NSBundle::mainBundle();
    EXPECT_EQ(bundle->pathForResource("dial.png"), folder + "/dial.png");
    for (const char* name : {"", "missing.png", "../secret.png", "sub/dial.png", "."})
        EXPECT_EQ(bundle->pathForResource(name), "") << name;
}

}  // namespace
