// BaseCurlDownloadQueue, the persistent queue of the add-on store's file
// downloads. One transfer runs at a time, on the thread of the queue's one
// request, and only while the connectivity manager allows downloads. The
// order lives in the document's "DOWNLOAD_ORDER" (saved as JSON after every
// change), so unfinished downloads come back after a restart and continue
// their partial files; states and progress are not saved.
//
// Notifications, sender the queue: "DOWNLOAD_STATE_DID_CHANGE" through the
// event loop ({"QUEUE_INDEX", "DOWNLOAD_STATE"}; index -1 when the list
// changed); "DOWNLOAD_PROGRESS_DID_CHANGE" and "DOWNLOAD_COMPLETE" directly
// on the base centre, on the main thread. A completed item stays in state 5
// until its listener removes it; a failed one leaves the queue.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "qlx/client/BaseCurlHttpRequestDelegate.h"
#include "qlx/core/BaseString.h"
#include "qlx/document/BaseDocument.h"

class BaseArray;
class BaseCurlHttpRequest;
class BaseDictionary;
class DownloaderPool;
class RequestedItem;

extern BaseString kDownloadProgressDidChangeNotification;  // "DOWNLOAD_PROGRESS_DID_CHANGE"
extern BaseString kDownloadCompleteNotification;           // "DOWNLOAD_COMPLETE"
extern BaseString kDownloadStateDidChangeNotification;     // "DOWNLOAD_STATE_DID_CHANGE"
extern BaseString kQueueDownloadNextNotification;          // "QUEUE_DOWNLOAD_NEXT"
extern BaseString kQueueIndexKey;                          // "QUEUE_INDEX"
extern BaseString kDownloadStateKey;                       // "DOWNLOAD_STATE"
extern BaseString kDownloadOrderKey;                       // "DOWNLOAD_ORDER"

class BaseCurlDownloadQueue : public BaseDocument, public BaseCurlHttpRequestDelegate {
public:
    // The singleton, created on first use.
    static BaseCurlDownloadQueue* sharedQueue();
    // Loads the shared queue's document, the first time only in a run.
    static void loadSharedQueue();

    // An empty queue observing the connectivity change and its own
    // "QUEUE_DOWNLOAD_NEXT".
    BaseCurlDownloadQueue();
    ~BaseCurlDownloadQueue() override;

    const char* className() const override;
    BaseObject* handleRequest(BaseString* name, BaseObject* data, BaseObject* sender) override;
    void didLoad() override;

    // Queues a download unless an equal entry is queued already; saves
    // unless `noSave`. Always 1.
    int enqueue(BaseString* url, BaseString* localPath, BaseString* checksum, BaseObject* information, bool noSave);

    uint32_t count();
    // Retained and autoreleased; null out of range.
    RequestedItem* itemAtIndex(uint32_t index);

    void removeItem(RequestedItem* item);
    void removeItemAtIndex(uint32_t index);
    void removeAllItems();
    void moveItem(uint32_t from, uint32_t to);

    void stopItem(uint32_t index, bool deleteFile);
    void stopAll();
    void setPaused(bool paused);
    void pauseItem(uint32_t index);
    void resumeItem(uint32_t index);
    void resumeAll();
    void restartItem(uint32_t index);
    void restartAll();

    void startNext();
    void startItem(RequestedItem* item);
    // The first item in state 0 or 7, borrowed; null when none.
    RequestedItem* nextItemToStart();
    // The item's request, or with `create` an idle one of the pool with the
    // queue as delegate; null otherwise.
    BaseCurlHttpRequest* requestForItemAtIndex(uint32_t index, bool create);

    // "12.5%" for one started item, "2 (50%)" for several, "no wifi" when
    // downloads are not allowed and items wait; otherwise null.
    BaseString* progressText();
    void postStateChange(int index, int32_t state);

    void requestProgress(RequestedItem* item, int64_t bytesCompleted, int64_t bytesTotal) override;
    void requestStateChanged(RequestedItem* item, int32_t state) override;
    void requestFinished(RequestedItem* item, int32_t error, BaseBuffer* response) override;

    BaseObject* didReceiveNotification(BaseString* name, BaseObject* data, BaseObject* sender);

private:
    BaseArray* downloadOrder();
    int indexOfItem(RequestedItem* item);
    void removeEntryForURL(const BaseString* url);

    BaseArray* items_;
    DownloaderPool* pool_;
    std::atomic<bool> paused_ {false};
    std::recursive_mutex itemsLock_;
};
