#include "platform/foundation/NSData.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/posix/PosixTestSupport.h"

namespace {

TEST(NSDataTest, HoldsACopyOfTheBytes)
{
    char bytes[] = {'x', '\0', 'y'};
    auto data = NSData::dataWithBytes(bytes, sizeof bytes);
    bytes[0] = 'z';
    ASSERT_EQ(data->length(), 3u);
    EXPECT_EQ(std::memcmp(data->bytes(), "x\0y", 3), 0);
    EXPECT_EQ(NSData::dataWithBytes(nullptr, 0)->length(), 0u);
}

TEST(NSDataTest, EqualBytesAreEqualData)
{
    auto a = NSData::dataWithBytes("\x01\x02", 2);
    auto b = NSData::dataWithBytes("\x01\x02", 2);
    EXPECT_TRUE(a->isEqual(b.get()));
    EXPECT_EQ(a->hash(), b->hash());
    EXPECT_FALSE(a->isEqual(NSData::dataWithBytes("\x01\x02\x00", 3).get()));
}

}  // namespace

namespace {

TEST(NSDataTest, WritesFilesWholeWithTheirPermissionsOrNotAtAll)
{
    TemporaryDevice device;
    std::string file = device.root() + "/saved";
    TemporaryDevice::writeFile(file, "old content that is longer");
    Ref<NSData> data = NSData::dataWithBytes("new", 3);
    ASSERT_TRUE(data->writeToFile(file, 0600, nullptr));
    EXPECT_EQ(TemporaryDevice::readFile(file), "new");
    struct stat status;
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    Ref<NSData> back = NSData::dataWithContentsOfFile(file, nullptr);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isEqual(data.get()));

    // A folder in the way: the write fails and leaves nothing behind.
    std::filesystem::create_directories(device.root() + "/folder/inside");
    Ref<NSError> error;
    EXPECT_FALSE(data->writeToFile(device.root() + "/folder", 0644, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(std::filesystem::directory_iterator(device.root() + "/folder")->path().filename(), "inside");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(device.root()), {}), 2);

    // A write that fails half way, as on a full disk, keeps the old file.
    {
        ScopedFileSizeLimit limit(2);
        Ref<NSError> full;
        EXPECT_FALSE(data->writeToFile(file, 0600, &full));
        ASSERT_TRUE(full);
        EXPECT_EQ(full->code(), EFBIG);
    }
    EXPECT_EQ(TemporaryDevice::readFile(file), "new");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(device.root()), {}), 2);

    for (const std::string& unreadable : {device.root() + "/missing", device.root() + "/folder"}) {
        Ref<NSError> readError;
        EXPECT_FALSE(NSData::dataWithContentsOfFile(unreadable, &readError)) << unreadable;
        EXPECT_TRUE(readError) << unreadable;
    }
}

}  // namespace
