#include "platform/foundation/NSFileManager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/foundation/DeviceHomeTestSupport.h"

namespace {

Ref<NSString> path(const std::string& utf8)
{
    return NSString::stringWithUTF8String(utf8.c_str());
}

std::vector<std::string> sortedNames(const NSArray* names)
{
    std::vector<std::string> result;
    for (std::size_t i = 0; i < names->count(); ++i)
        result.push_back(dynamic_cast<NSString*>(names->objectAtIndex(i).get())->UTF8String());
    std::sort(result.begin(), result.end());
    return result;
}

class NSFileManagerTest : public ::testing::Test {
protected:
    std::string at(const std::string& name) const { return device.root() + "/" + name; }

    NSFileManager* manager = NSFileManager::defaultManager();
    TemporaryDevice device;
};

TEST_F(NSFileManagerTest, CreatesFoldersWithOrWithoutTheirParents)
{
    Ref<NSError> error;
    EXPECT_FALSE(manager->createDirectoryAtPath(path(at("a/b")).get(), false, nullptr, &error));
    ASSERT_TRUE(error);
    EXPECT_NE(error->localizedDescription().find(at("a/b")), std::string::npos) << error->description();

    EXPECT_TRUE(manager->createDirectoryAtPath(path(at("a/b")).get(), true, nullptr, nullptr));
    EXPECT_TRUE(manager->createDirectoryAtPath(path(at("a/b")).get(), true, nullptr, nullptr));
    EXPECT_FALSE(manager->createDirectoryAtPath(path(at("a/b")).get(), false, nullptr, nullptr));
    bool isDirectory = false;
    EXPECT_TRUE(manager->fileExistsAtPath(path(at("a/b")).get(), &isDirectory));
    EXPECT_TRUE(isDirectory);

    TemporaryDevice::writeFile(at("file"), "x");
    EXPECT_FALSE(manager->createDirectoryAtPath(path(at("file")).get(), true, nullptr, nullptr));
    EXPECT_FALSE(manager->createDirectoryAtPath(path(at("file/below")).get(), true, nullptr, nullptr));
    EXPECT_TRUE(manager->fileExistsAtPath(path(at("file")).get(), &isDirectory));
    EXPECT_FALSE(isDirectory);
}

TEST_F(NSFileManagerTest, ListsMovesAndRemoves)
{
    TemporaryDevice::writeFile(at("from/one.pdf"), "1");
    TemporaryDevice::writeFile(at("from/.hidden"), "2");
    TemporaryDevice::writeFile(at("taken"), "3");
    Ref<NSArray> names = manager->contentsOfDirectoryAtPath(path(at("from")).get(), nullptr);
    ASSERT_TRUE(names);
    EXPECT_EQ(sortedNames(names.get()), (std::vector<std::string>{".hidden", "one.pdf"}));
    Ref<NSError> error;
    EXPECT_FALSE(manager->contentsOfDirectoryAtPath(path(at("taken")).get(), &error));
    EXPECT_TRUE(error);

    EXPECT_FALSE(manager->moveItemAtPath(path(at("from")).get(), path(at("taken")).get(), nullptr));
    EXPECT_EQ(TemporaryDevice::readFile(at("taken")), "3");
    EXPECT_FALSE(manager->moveItemAtPath(path(at("missing")).get(), path(at("to")).get(), nullptr));
    EXPECT_TRUE(manager->moveItemAtPath(path(at("from")).get(), path(at("to")).get(), nullptr));
    EXPECT_EQ(TemporaryDevice::readFile(at("to/one.pdf")), "1");

    EXPECT_TRUE(manager->removeItemAtPath(path(at("to")).get(), nullptr));
    EXPECT_FALSE(manager->fileExistsAtPath(path(at("to")).get()));
    EXPECT_FALSE(manager->removeItemAtPath(path(at("to")).get(), nullptr));
}

TEST_F(NSFileManagerTest, HandlesSymbolicLinksAsEntriesOfTheirOwn)
{
    TemporaryDevice::writeFile(at("outside/keep.txt"), "precious");
    std::filesystem::create_directories(at("tree"));
    ASSERT_TRUE(manager->createSymbolicLinkAtPath(path(at("tree/link")).get(), path(at("outside")).get(), nullptr));
    EXPECT_FALSE(manager->createSymbolicLinkAtPath(path(at("tree/link")).get(), path(at("other")).get(), nullptr));

    Ref<NSDictionary> attributes = manager->attributesOfItemAtPath(path(at("tree/link")).get(), nullptr);
    ASSERT_TRUE(attributes);
    EXPECT_TRUE(attributes->objectForKey(path(NSFileType).get())->isEqual(path(NSFileTypeSymbolicLink).get()));
    EXPECT_TRUE(manager->attributesOfItemAtPath(path(at("outside")).get(), nullptr)
                    ->objectForKey(path(NSFileType).get())
                    ->isEqual(path(NSFileTypeDirectory).get()));
    EXPECT_TRUE(manager->destinationOfSymbolicLinkAtPath(path(at("tree/link")).get(), nullptr)
                    ->isEqual(path(at("outside")).get()));
    EXPECT_FALSE(manager->destinationOfSymbolicLinkAtPath(path(at("outside")).get(), nullptr));

    EXPECT_TRUE(manager->removeItemAtPath(path(at("tree")).get(), nullptr));
    EXPECT_EQ(TemporaryDevice::readFile(at("outside/keep.txt")), "precious");

    ASSERT_EQ(::symlink(at("nowhere").c_str(), at("dangling").c_str()), 0);
    EXPECT_FALSE(manager->fileExistsAtPath(path(at("dangling")).get()));
    EXPECT_TRUE(manager->attributesOfItemAtPath(path(at("dangling")).get(), nullptr));
}

}  // namespace
