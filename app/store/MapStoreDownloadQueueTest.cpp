/*
 * Checks the queue through its file: what is loaded, what a save writes, and what happens when the
 * file is unusable. The shared queue reads its file when it is made for a device home, so each
 * test puts the file in place before asking for the queue. A new temporary device stands for a new
 * run.
 */
#include "app/store/MapStoreDownloadQueue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/NSAutoreleasePool.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSString.h"

namespace {

// The two items have different keys and number types, as the queue keeps items without looking
// into them.
constexpr char kTwoItems[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array>"
    "<dict><key>key</key><string>ch.quorvik.osm.fra</string><key>size</key><integer>4096</integer></dict>"
    "<dict><key>sLon</key><real>6.5</real><key>sLat</key><real>43.5</real>"
    "<key>eLon</key><real>7.5</real><key>eLat</key><real>44</real></dict></array></plist>";

class MapStoreDownloadQueueTest : public ::testing::Test {
protected:
    std::string queueFile() const { return device.home() + "/Library/Caches/MapStoreQueue4.plist"; }

    NSAutoreleasePool pool;
    TemporaryDevice device;
};

TEST_F(MapStoreDownloadQueueTest, ItemsAnEarlierRunLeftAreKeptThroughASave)
{
    TemporaryDevice::writeFile(queueFile(), kTwoItems);
    MapStoreDownloadQueue* queue = MapStoreDownloadQueue::sharedController();
    EXPECT_EQ(MapStoreDownloadQueue::persistentQueuePath(), queueFile());
    ASSERT_EQ(queue->content()->count(), 2u);
    const auto* first = dynamic_cast<const NSDictionary*>(queue->content()->objectAtIndex(0).get());
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->objectForKey(NSString::stringWithUTF8String("key").get()), nullptr);

    ASSERT_TRUE(queue->saveQueue());
    // The items are held in an array of the test's own, because the queue is destroyed once
    // another home is in use.
    Ref<NSMutableArray> saved = NSMutableArray::arrayWithCapacity(2);
    saved->addObjectsFromArray(queue->content());
    // Another device home given what was saved: its queue holds the same items.
    const std::string written = TemporaryDevice::readFile(queueFile());
    TemporaryDevice other;
    EXPECT_EQ(MapStoreDownloadQueue::sharedController()->content()->count(), 0u) << "another home, another queue";
    TemporaryDevice third;
    // Written before the queue is asked for; afterwards the file would not be read.
    TemporaryDevice::writeFile(third.home() + "/Library/Caches/MapStoreQueue4.plist", written);
    MapStoreDownloadQueue* reread = MapStoreDownloadQueue::sharedController();
    // Compares contents, so integers and reals must survive both the save and the reload.
    EXPECT_TRUE(reread->content()->isEqual(saved.get()));
}

TEST_F(MapStoreDownloadQueueTest, AFileThatIsNoListStartsEmptyAndASaveWritesAnEmptyList)
{
    TemporaryDevice::writeFile(queueFile(), "<plist><dict><key>a</key><string>b</string></dict></plist>");
    MapStoreDownloadQueue* queue = MapStoreDownloadQueue::sharedController();
    EXPECT_EQ(queue->content()->count(), 0u);
    ASSERT_TRUE(queue->saveQueue());
    const std::string written = TemporaryDevice::readFile(queueFile());
    // The open "<array" matches an empty list written as one tag or as a pair.
    EXPECT_NE(written.find("<array"), std::string::npos) << written;
    EXPECT_EQ(written.find("<dict"), std::string::npos) << written;
}

TEST_F(MapStoreDownloadQueueTest, ASaveThatCannotWriteSaysSoAndLeavesTheFileAlone)
{
    // A home without the queue file: a fresh device saves an empty list into a new caches folder.
    ASSERT_TRUE(MapStoreDownloadQueue::sharedController()->saveQueue());
    std::filesystem::remove(queueFile());
    // A directory at the file's path makes the write fail while its parent folder exists. The home
    // is unchanged, so the same queue object saves again.
    std::filesystem::create_directories(queueFile());  // something that is no file stands in the way
    EXPECT_FALSE(MapStoreDownloadQueue::sharedController()->saveQueue());
    EXPECT_TRUE(std::filesystem::is_directory(queueFile()));
}

}  // namespace
