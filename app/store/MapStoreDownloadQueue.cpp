/*
 * Keeps a list of queued items in memory and mirrors it to one property-list file in the caches
 * folder. Construction loads the file into content_, callers work on that array directly, and
 * changes reach the disk only through saveQueue.
 */
#include "app/store/MapStoreDownloadQueue.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/foundation/DeviceHome.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "platform/foundation/NSString.h"
#include "qlx/storage/StoragePathsObjc.h"

MapStoreDownloadQueue* MapStoreDownloadQueue::sharedController()
{
    // One queue per device home; kept for the process, as the delegate saves it at exit.
    static std::unique_ptr<MapStoreDownloadQueue>& shared = *new std::unique_ptr<MapStoreDownloadQueue>();
    // When the home differs from this one, the old queue is destroyed without being saved, and
    // pointers handed out earlier become invalid.
    static std::string& home = *new std::string();
    if (!shared || home != DeviceHome::path()) {
        home = DeviceHome::path();
        shared.reset(new MapStoreDownloadQueue());
    }
    return shared.get();
}

MapStoreDownloadQueue::MapStoreDownloadQueue() : content_(NSMutableArray::arrayWithCapacity(0))
{
    restoreQueue();
}

std::string MapStoreDownloadQueue::persistentQueuePath()
{
    Ref<NSString> caches = StoragePathsObjc::cachedFilesPath();
    return caches ? caches->text() + "/" + kQueueFileName : std::string();
}

// Items an earlier run left stay queued; a file that is not a list of items is ignored.
void MapStoreDownloadQueue::restoreQueue()
{
    const std::string path = persistentQueuePath();
    Ref<NSData> data = path.empty() ? nullptr : NSData::dataWithContentsOfFile(path, nullptr);
    if (!data)
        return;
    // An absent file returned silently above, as on a first run. A file that cannot be parsed
    // gives null here and is logged like one that holds another type.
    Ref<NSObject> list = NSPropertyListSerialization::propertyListWithData(data.get(), nullptr);
    if (const auto* items = dynamic_cast<const NSArray*>(list.get()))
        content_->addObjectsFromArray(items);
    else
        NSLog("The map download queue %s is not a list: it starts empty", path.c_str());
}

bool MapStoreDownloadQueue::saveQueue()
{
    const std::string path = persistentQueuePath();
    std::error_code made;
    if (!path.empty())
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), made);
    Ref<NSError> error;
    Ref<NSData> data = NSPropertyListSerialization::dataWithPropertyList(content_.get(), &error);
    // An empty path stops the test before any write. After a failure content_ is unchanged, so a
    // later save can try again.
    if (path.empty() || !data || !data->writeToFile(path, 0644, &error)) {
        NSLog("Unable to save the map download queue: %@", error.get());
        return false;
    }
    return true;
}
