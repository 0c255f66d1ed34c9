#include "platform/foundation/NSFileManager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/testing/NSStringText.h"

namespace {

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
    EXPECT_FALSE(manager->createDirectoryAtPath(nsString(at("a/b")).get(), false, nullptr, &error));
    ASSERT_TRUE(error);
    EXPECT_NE(error->localizedDescription().find(at("a/b")), std::string::npos) << error->description();

    EXPECT_TRUE(manager->createDirectoryAtPath(nsString(at("a/b")).get(), true, nullptr, nullptr));
    EXPECT_TRUE(manager->createDirectoryAtPath(nsString(at("a/b")).get(), true, nullptr, nullptr));
    EXPECT_FALSE(manager->createDirectoryAtPath(nsString(at("a/b")).get(), false, nullptr, nullptr));
    bool isDirectory = false;
    EXPECT_TRUE(manager->fileExistsAtPath(nsString(at("a/b")).get(), &isDirectory));
    EXPECT_TRUE(isDirectory);

    TemporaryDevice::writeFile(at("file"), "x");
    EXPECT_FALSE(manager->createDirectoryAtPath(nsString(at("file")).get(), true, nullptr, nullptr));
    EXPECT_FALSE(manager->createDirectoryAtPath(nsString(at("file/below")).get(), true, nullptr, nullptr));
    EXPECT_TRUE(manager->fileExistsAtPath(nsString(at("file")).get(), &isDirectory));
    EXPECT_FALSE(isDirectory);
}

TEST_F(NSFileManagerTest, ListsMovesAndRemoves)
{
    TemporaryDevice::writeFile(at("from/one.pdf"), "1");
    TemporaryDevice::writeFile(at("from/.hidden"), "2");
    TemporaryDevice::writeFile(at("taken"), "3");
    Ref<NSArray> names = manager->contentsOfDirectoryAtPath(nsString(at("from")).get(), nullptr);
    ASSERT_TRUE(names);
    EXPECT_EQ(sortedNames(names.get()), (std::vector<std::string>{".hidden", "one.pdf"}));
    Ref<NSError> error;
    EXPECT_FALSE(manager->contentsOfDirectoryAtPath(nsString(at("taken")).get(), &error));
    EXPECT_TRUE(error);

    EXPECT_FALSE(manager->moveItemAtPath(nsString(at("from")).get(), nsString(at("taken")).get(), nullptr));
    EXPECT_EQ(TemporaryDevice::readFile(at("taken")), "3");
    EXPECT_FALSE(manager->moveItemAtPath(nsString(at("missing")).get(), nsString(at("to")).get(), nullptr));
    EXPECT_TRUE(manager->moveItemAtPath(nsString(at("from")).get(), nsString(at("to")).get(), nullptr));
    EXPECT_EQ(TemporaryDevice::readFile(at("to/one.pdf")), "1");

    EXPECT_TRUE(manager->removeItemAtPath(nsString(at("to")).get(), nullptr));
    EXPECT_FALSE(manager->fileExistsAtPath(nsString(at("to")).get()));
    EXPECT_FALSE(manager->removeItemAtPath(nsString(at("to")).get(), nullptr));
}

TEST_F(NSFileManagerTest, HandlesSymbolicLinksAsEntriesOfTheirOwn)
{
    TemporaryDevice::writeFile(at("outside/keep.txt"), "precious");
    std::filesystem::create_directories(at("tree"));
    ASSERT_TRUE(manager->createSymbolicLinkAtPath(nsString(at("tree/link")).get(), nsString(at("outside")).get(), nullptr));
    EXPECT_FALSE(manager->createSymbolicLinkAtPath(nsString(at("tree/link")).get(), nsString(at("other")).get(), nullptr));

    Ref<NSDictionary> attributes = manager->attributesOfItemAtPath(nsString(at("tree/link")).get(), nullptr);
    ASSERT_TRUE(attributes);
    EXPECT_TRUE(attributes->objectForKey(nsString(NSFileType).get())->isEqual(nsString(NSFileTypeSymbolicLink).get()));
    EXPECT_TRUE(manager->attributesOfItemAtPath(nsString(at("outside")).get(), nullptr)
                    ->objectForKey(nsString(NSFileType).get())
                    ->isEqual(nsString(NSFileTypeDirectory).get()));
    EXPECT_TRUE(manager->destinationOfSymbolicLinkAtPath(nsString(at("tree/link")).get(), nullptr)
                    ->isEqual(nsString(at("outside")).get()));
    EXPECT_FALSE(manager->destinationOfSymbolicLinkAtPath(nsString(at("outside")).get(), nullptr));

    EXPECT_TRUE(manager->removeItemAtPath(nsString(at("tree")).get(), nullptr));
    EXPECT_EQ(TemporaryDevice::readFile(at("outside/keep.txt")), "precious");

    ASSERT_EQ(::symlink(at("nowhere").c_str(), at("dangling").c_str()), 0);
    EXPECT_FALSE(manager->fileExistsAtPath(nsString(at("dangling")).get()));
    EXPECT_TRUE(manager->attributesOfItemAtPath(nsString(at("dangling")).get(), nullptr));
}

}  // namespace
