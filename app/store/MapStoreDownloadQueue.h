// MapStoreDownloadQueue: the map-area download queue's persistent list. The
// queue file "MapStoreQueue4.plist" of the caches folder is read when the
// queue is made, so that items an earlier run left are kept, and written
// whole by saveQueue when the application resigns, goes to the background or
// ends. Nothing in the system adds items, and no item is downloaded here.
// Main thread only.
#pragma once

#include <string>

#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/Ref.h"

class MapStoreDownloadQueue {
public:
    static constexpr char kQueueFileName[] = "MapStoreQueue4.plist";

    // Made on first use for the current device home, with the saved queue.
    static MapStoreDownloadQueue* sharedController();

    // The queued items, oldest first.
    NSMutableArray* content() const noexcept { return content_.get(); }
    // Writes the queue file atomically; NO, with a line in the log, when it cannot.
    bool saveQueue();
    static std::string persistentQueuePath();

private:
    MapStoreDownloadQueue();
    void restoreQueue();

    Ref<NSMutableArray> content_;
};
