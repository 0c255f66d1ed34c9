#include "qlx/client/BaseCurlDownloadQueue.h"


#include "platform/diagnostics/Diagnostics.h"
#include "qlx/client/BaseConnectivityManager.h"
#include "qlx/client/BaseCurlHttpRequest.h"
#include "qlx/client/DownloaderPool.h"
#include "qlx/client/RequestedItem.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/eventloop/BaseEventLoop.h"
#include "qlx/files/BaseFile.h"
#include "qlx/notification/NotificationCenter.h"

BaseString kDownloadProgressDidChangeNotification("DOWNLOAD_PROGRESS_DID_CHANGE"_lit);
BaseString kDownloadCompleteNotification("DOWNLOAD_COMPLETE"_lit);
BaseString kDownloadStateDidChangeNotification("DOWNLOAD_STATE_DID_CHANGE"_lit);
BaseString kQueueDownloadNextNotification("QUEUE_DOWNLOAD_NEXT"_lit);
BaseString kQueueIndexKey("QUEUE_INDEX"_lit);
BaseString kDownloadStateKey("DOWNLOAD_STATE"_lit);
BaseString kDownloadOrderKey("DOWNLOAD_ORDER"_lit);

namespace {

BaseString kURLKey("url"_lit);
BaseString kLocalPathKey("localpath"_lit);
BaseString kChecksumKey("checksum"_lit);
BaseString kInformationKey("information"_lit);

constexpr double kNextDelay = 0.5;

std::atomic<BaseCurlDownloadQueue*> sharedInstance {nullptr};

BaseNumber* number(long long value)
{
    return new (0) BaseNumber(value);
}

// A dictionary whose "url" and "localpath" are texts, and "checksum", when
// present, too; null for anything else a damaged file may hold.
const BaseDictionary* asDownloadEntry(BaseObject* object)
{
    const auto* entry = dynamic_cast<const BaseDictionary*>(object);
    if (!entry || !dynamic_cast<BaseString*>(entry->objectForKey(&kURLKey)) ||
        !dynamic_cast<BaseString*>(entry->objectForKey(&kLocalPathKey)))
        return nullptr;
    BaseObject* checksum = entry->objectForKey(&kChecksumKey);
    return !checksum || dynamic_cast<BaseString*>(checksum) ? entry : nullptr;
}

RequestedItem* newItemFromEntry(const BaseDictionary* entry)
{
    return new RequestedItem(entry->stringForKey(&kURLKey, nullptr), entry->stringForKey(&kLocalPathKey, nullptr),
                             entry->stringForKey(&kChecksumKey, nullptr), entry->objectForKey(&kInformationKey));
}

// Saves the queue's order. A queue that cannot be saved keeps working, but
// would come back without these changes after a restart: say so.
void saveOrder(BaseCurlDownloadQueue* queue)
{
    if (!queue->save())
        Diagnostics::reportFormat(Diagnostics::Level::error, "qlx.client", "The download queue cannot be saved to %s",
                                  queue->path() ? queue->path()->cString() : "(no path)");
}

}  // namespace

BaseCurlDownloadQueue* BaseCurlDownloadQueue::sharedQueue()
{
    return createSingleton(sharedInstance, [] { return new BaseCurlDownloadQueue(); });
}

void BaseCurlDownloadQueue::loadSharedQueue()
{
    static std::once_flag loaded;
    // Without a saved queue (the first run) it starts empty.
    std::call_once(loaded, [] { (void)sharedQueue()->load(); });
}

BaseCurlDownloadQueue::BaseCurlDownloadQueue() : items_(new BaseArray()), pool_(new DownloaderPool(1))
{
    NotificationCenter* center = NotificationCenter::defaultCenter();
    center->addObserver(this, &kConnectivityStateChangedNotification);
    center->addObserver(this, &kQueueDownloadNextNotification);
    BaseArray* order = new BaseArray();
    content()->setObjectForKey(order, &kDownloadOrderKey);
    release(order);
}

BaseCurlDownloadQueue::~BaseCurlDownloadQueue()
{
    pool_->detachRequests();
    release(pool_);
    release(items_);
}

const char* BaseCurlDownloadQueue::className() const
{
    return "BaseCurlDownloadQueue";
}

BaseObject* BaseCurlDownloadQueue::handleRequest(BaseString* name, BaseObject* data, BaseObject* sender)
{
    return didReceiveNotification(name, data, sender);
}

BaseArray* BaseCurlDownloadQueue::downloadOrder()
{
    BaseCollectionLocker locker(this);
    auto* order = dynamic_cast<BaseArray*>(content()->objectForKey(&kDownloadOrderKey));
    if (!order) {
        order = new BaseArray();
        content()->setObjectForKey(order, &kDownloadOrderKey);
        release(order);
    }
    return order;
}

int BaseCurlDownloadQueue::enqueue(BaseString* url, BaseString* localPath, BaseString* checksum,
                                   BaseObject* information, bool noSave)
{
    BaseAutoreleasePool pool;
    BaseDictionary* entry = new (0) BaseDictionary();
    entry->setObjectForKey(url, &kURLKey);
    entry->setObjectForKey(localPath, &kLocalPathKey);
    if (checksum)
        entry->setObjectForKey(checksum, &kChecksumKey);
    if (information)
        entry->setObjectForKey(information, &kInformationKey);
    {
        BaseCollectionLocker locker(this);
        BaseArray* order = downloadOrder();
        if (order->containsObject(entry)) {
            Diagnostics::reportFormat(Diagnostics::Level::info, "qlx.client", "Item already in download queue %s",
                                      url ? url->cString() : "");
            return 1;
        }
        order->addObject(entry);
    }
    if (!noSave)
        saveOrder(this);
    RequestedItem* item = newItemFromEntry(entry);
    {
        std::lock_guard<std::recursive_mutex> guard(itemsLock_);
        items_->addObject(item);
    }
    startItem(item);
    release(item);
    return 1;
}

uint32_t BaseCurlDownloadQueue::count()
{
    std::lock_guard<std::recursive_mutex> guard(itemsLock_);
    return items_->count();
}

RequestedItem* BaseCurlDownloadQueue::itemAtIndex(uint32_t index)
{
    std::lock_guard<std::recursive_mutex> guard(itemsLock_);
    if (index >= items_->count())
        return nullptr;
    return autorelease(retain(static_cast<RequestedItem*>(items_->objectAtIndex(index))));
}

int BaseCurlDownloadQueue::indexOfItem(RequestedItem* item)
{
    std::lock_guard<std::recursive_mutex> guard(itemsLock_);
    return items_->indexOfObjectIdenticalTo(item);
}

void BaseCurlDownloadQueue::removeEntryForURL(const BaseString* url)
{
    {
        BaseCollectionLocker locker(this);
        BaseArray* order = downloadOrder();
        for (uint32_t i = 0; i < order->count(); ++i) {
            const BaseDictionary* entry = asDownloadEntry(order->objectAtIndex(i));
            if (entry && BaseObject::areEqual(entry->objectForKey(&kURLKey), url)) {
                order->removeObjectAtIndex(i);
                break;
            }
        }
    }
    saveOrder(this);
}

void BaseCurlDownloadQueue::removeItem(RequestedItem* item)
{
    if (!item)
        return;
    retain(item);
    removeEntryForURL(item->url());
    {
        std::lock_guard<std::recursive_mutex> guard(itemsLock_);
        items_->removeObject(item);
    }
    release(item);
    postStateChange(-1, 0);
}

void BaseCurlDownloadQueue::removeItemAtIndex(uint32_t index)
{
    BaseAutoreleasePool pool;
    removeItem(itemAtIndex(index));
}

void BaseCurlDownloadQueue::removeAllItems()
{
    {
        BaseCollectionLocker locker(this);
        downloadOrder()->removeAllObjects();
    }
    // Requests are called without the items' lock: their notifications
    // come back into the queue.
    for (uint32_t i = 0; i < count(); ++i) {
        BaseAutoreleasePool pool;
        stopItem(i, true);
    }
    {
        std::lock_guard<std::recursive_mutex> guard(itemsLock_);
        items_->removeAllObjects();
    }
    saveOrder(this);
    postStateChange(-1, 0);
}

void BaseCurlDownloadQueue::moveItem(uint32_t from, uint32_t to)
{
    {
        std::lock_guard<std::recursive_mutex> guard(itemsLock_);
        BaseCollectionLocker locker(this);
        BaseArray* order = downloadOrder();
        if (from >= items_->count() || to >= items_->count() || from >= order->count() || to >= order->count())
            return;
        order->moveObjectAtIndex(from, to);
        items_->moveObjectAtIndex(from, to);
    }
    saveOrder(this);
    postStateChange(-1, 0);
}

void BaseCurlDownloadQueue::stopItem(uint32_t index, bool deleteFile)
{
    RequestedItem* item = itemAtIndex(index);
    if (!item)
        return;
    if (BaseCurlHttpRequest* request = item->request()) {
        request->stop();
        item->setRequest(nullptr);
        if (deleteFile)
            (void)BaseFile::removeItemAtPath(item->localPath(), 0);  // there may be none yet
        return;
    }
    item->setState(DownloadStateStopped);
    postStateChange(static_cast<int>(index), DownloadStateStopped);
}

void BaseCurlDownloadQueue::stopAll()
{
    for (uint32_t i = 0; i < count(); ++i)
        stopItem(i, false);
}

void BaseCurlDownloadQueue::setPaused(bool paused)
{
    paused_.store(paused);
    if (!paused) {
        resumeAll();
        return;
    }
    for (uint32_t i = 0; i < count(); ++i)
        pauseItem(i);
}

void BaseCurlDownloadQueue::pauseItem(uint32_t index)
{
    RequestedItem* item = itemAtIndex(index);
    if (item && item->request())
        item->request()->pause();
}

void BaseCurlDownloadQueue::resumeItem(uint32_t index)
{
    RequestedItem* item = itemAtIndex(index);
    if (item && item->request())
        item->request()->resume();
}

void BaseCurlDownloadQueue::resumeAll()
{
    for (uint32_t i = 0; i < count(); ++i)
        resumeItem(i);
    startNext();
}

BaseCurlHttpRequest* BaseCurlDownloadQueue::requestForItemAtIndex(uint32_t index, bool create)
{
    RequestedItem* item = itemAtIndex(index);
    if (!item)
        return nullptr;
    if (item->request() || !create)
        return item->request();
    BaseCurlHttpRequest* request = pool_->idleRequest();
    if (request)
        request->setDelegate(this);
    return request;
}

void BaseCurlDownloadQueue::restartItem(uint32_t index)
{
    RequestedItem* item = itemAtIndex(index);
    if (!item)
        return;
    BaseCurlHttpRequest* request = requestForItemAtIndex(index, true);
    item->setState(DownloadStateWaiting);
    if (request)
        (void)request->startItem(item);  // an idle request, given an item
    else
        postStateChange(static_cast<int>(index), DownloadStateWaiting);
}

void BaseCurlDownloadQueue::restartAll()
{
    for (uint32_t i = 0; i < count(); ++i)
        restartItem(i);
    startNext();
}

RequestedItem* BaseCurlDownloadQueue::nextItemToStart()
{
    std::lock_guard<std::recursive_mutex> guard(itemsLock_);
    for (uint32_t i = 0; i < items_->count(); ++i) {
        auto* item = static_cast<RequestedItem*>(items_->objectAtIndex(i));
        if (item->state() == DownloadStateNew || item->state() == DownloadStateWaiting)
            return item;
    }
    return nullptr;
}

void BaseCurlDownloadQueue::startNext()
{
    BaseAutoreleasePool pool;
    startItem(nextItemToStart());
}

void BaseCurlDownloadQueue::startItem(RequestedItem* item)
{
    if (!BaseConnectivityManager::sharedManager()->isDownloadAllowed() || paused_.load() || !item)
        return;
    if (BaseCurlHttpRequest* request = pool_->idleRequest()) {
        request->setDelegate(this);
        (void)request->startItem(item);  // an idle request, given an item
        return;
    }
    item->setState(DownloadStateWaiting);
    postStateChange(indexOfItem(item), DownloadStateWaiting);
}

BaseString* BaseCurlDownloadQueue::progressText()
{
    std::lock_guard<std::recursive_mutex> guard(itemsLock_);
    if (!BaseConnectivityManager::sharedManager()->isDownloadAllowed())
        return items_->count() ? BaseString::stringWithCString("no wifi") : nullptr;
    int64_t completed = 0;
    int64_t total = 0;
    int started = 0;
    for (uint32_t i = 0; i < items_->count(); ++i) {
        auto* item = static_cast<RequestedItem*>(items_->objectAtIndex(i));
        if (item->bytesCompleted() == 0)
            continue;
        completed += item->bytesCompleted();
        total += item->bytesTotal();
        ++started;
    }
    if (started == 0)
        return nullptr;
    const double percent = 100.0 * static_cast<double>(completed) / static_cast<double>(total + 1);
    if (items_->count() == 1)
        return BaseString::stringWithFormat("%.1f%%", percent);
    return BaseString::stringWithFormat("%i (%.0f%%)", static_cast<int>(items_->count()), percent);
}

void BaseCurlDownloadQueue::postStateChange(int index, int32_t state)
{
    BaseAutoreleasePool pool;
    BaseDictionary* data = new (0) BaseDictionary();
    data->setObjectForKey(number(index), &kQueueIndexKey);
    data->setObjectForKey(number(state), &kDownloadStateKey);
    BaseEventLoop::mainLoop()->postMessage(&kDownloadStateDidChangeNotification, data, this, 0);
}

void BaseCurlDownloadQueue::requestProgress(RequestedItem* item, int64_t bytesCompleted, int64_t bytesTotal)
{
    if (!item)
        return;
    item->setProgress(bytesTotal, bytesCompleted);
    BaseAutoreleasePool pool;
    BaseDictionary* data = new (0) BaseDictionary();
    data->setObjectForKey(number(bytesCompleted), &kBytesCompletedKey);
    data->setObjectForKey(number(bytesTotal), &kBytesTotalKey);
    data->setObjectForKey(number(indexOfItem(item)), &kQueueIndexKey);
    NotificationCenter::defaultCenter()->postNotification(&kDownloadProgressDidChangeNotification, data, this,
                                                          nullptr);
}

void BaseCurlDownloadQueue::requestStateChanged(RequestedItem* item, int32_t)
{
    if (item)
        postStateChange(indexOfItem(item), item->state());
}

void BaseCurlDownloadQueue::requestFinished(RequestedItem* item, int32_t error, BaseBuffer*)
{
    if (error == RequestErrorStopped) {
        if (item)
            postStateChange(indexOfItem(item), item->state());
    } else if (error != RequestErrorNone) {
        Diagnostics::report(Diagnostics::Level::info, "qlx.client", "An error occured with this request, continue ?");
        removeItem(item);
    } else {
        BaseAutoreleasePool pool;
        BaseDictionary* data = new (0) BaseDictionary();
        data->setObjectForKey(number(indexOfItem(item)), &kQueueIndexKey);
        NotificationCenter::defaultCenter()->postNotification(&kDownloadCompleteNotification, data, this, nullptr);
    }
    BaseEventLoop::mainLoop()->postMessageAfterDelay(&kQueueDownloadNextNotification, nullptr, this, kNextDelay);
}

BaseObject* BaseCurlDownloadQueue::didReceiveNotification(BaseString* name, BaseObject*, BaseObject* sender)
{
    if (name->isEqual(&kQueueDownloadNextNotification)) {
        if (sender == this)
            startNext();
        return nullptr;
    }
    const bool allowed = BaseConnectivityManager::sharedManager()->isDownloadAllowed();
    stopAll();
    if (allowed)
        restartAll();
    return nullptr;
}

void BaseCurlDownloadQueue::didLoad()
{
    const char* file = path() ? path()->cString() : "download queue";
    BaseObject* stored = content()->objectForKey(&kDownloadOrderKey);
    if (stored && !dynamic_cast<BaseArray*>(stored))
        Diagnostics::reportFormat(Diagnostics::Level::warning, "qlx.client",
                                  "%s: \"DOWNLOAD_ORDER\" is not a list: the queue starts empty", file);
    BaseArray* order = downloadOrder();
    {
        std::lock_guard<std::recursive_mutex> guard(itemsLock_);
        // A damaged entry leaves the order too, so that entries and items
        // keep the same places for moves and removals.
        for (uint32_t i = 0, place = 0; i < order->count(); ++place) {
            const BaseDictionary* entry = asDownloadEntry(order->objectAtIndex(i));
            if (!entry) {
                Diagnostics::reportFormat(Diagnostics::Level::warning, "qlx.client",
                                          "%s: \"DOWNLOAD_ORDER\"[%u] is no download (a dictionary with the texts "
                                          "\"url\" and \"localpath\"): left out",
                                          file, place);
                order->removeObjectAtIndex(i);
                continue;
            }
            RequestedItem* item = newItemFromEntry(entry);
            items_->addObject(item);
            release(item);
            ++i;
        }
    }
    startNext();
}
