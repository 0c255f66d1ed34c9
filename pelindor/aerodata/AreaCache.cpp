#include "pelindor/aerodata/AreaCache.h"

#include <cmath>
#include <cstdlib>

#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/eventloop/BaseEventLoop.h"
#include "qlx/operation/BaseOperation.h"
#include "qlx/operation/BaseOperationQueue.h"

namespace {

// 60·√2: the half side of the square inscribed in a circle, per NM of
// radius, at 60 NM per degree.
constexpr double kNauticalMilesPerHalfDegreeSide = 84.8528137423857;

std::atomic<BaseOperationQueue*> sharedLoaderQueue {nullptr};

// The loader thread is stopped and joined at exit (after the load it may be
// running), before the statics that loads use are destroyed.
void stopLoaderQueue()
{
    if (BaseOperationQueue* queue = sharedLoaderQueue.load())
        queue->stop();
}

} // namespace

AreaCache::AreaCache(bool synchronous) : items_(new BaseArray()), synchronous_(synchronous) {}

AreaCache::~AreaCache()
{
    if (pendingOperation_) {
        pendingOperation_->cancel();
        release(pendingOperation_);
    }
    release(items_);
}

const char* AreaCache::className() const { return "AreaCache"; }

BaseOperationQueue* AreaCache::loaderQueue()
{
    return createSingleton(sharedLoaderQueue, [] {
        std::atexit(stopLoaderQueue);
        return new BaseOperationQueue(0);
    });
}

void AreaCache::enqueueLoad(BaseOperation* operation) { loaderQueue()->addOperation(operation, 0); }

AreaCacheBox AreaCache::rectAroundCenter(double latitude, double longitude, double radiusNM)
{
    const double halfHeight = radiusNM / kNauticalMilesPerHalfDegreeSide;
    const double halfWidth = halfHeight / std::cos(latitude * M_PI / 180.0);
    return {longitude - halfWidth, latitude - halfHeight, 2 * halfWidth, 2 * halfHeight};
}

AreaCacheBox AreaCache::box() const
{
    std::lock_guard<std::mutex> guard(boxLock_);
    return box_;
}

void AreaCache::setBox(const AreaCacheBox& box)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    std::lock_guard<std::mutex> boxGuard(boxLock_);
    box_ = box;
}

bool AreaCache::containsRect(const AreaCacheBox& box)
{
    std::unique_lock<std::recursive_mutex> guard(lock_, std::try_to_lock);
    if (!guard.owns_lock())
        return true; // a load is running: the request is dropped
    return box.minLongitude >= box_.minLongitude && box.minLatitude >= box_.minLatitude &&
           box.minLongitude + box.width <= box_.minLongitude + box_.width &&
           box.minLatitude + box.height <= box_.minLatitude + box_.height;
}

void AreaCache::updateWithCenter(double latitude, double longitude, double radiusNM)
{
    lastLatitude_ = latitude;
    lastLongitude_ = longitude;
    lastRadius_ = radiusNM;
    if (containsRect(rectAroundCenter(latitude, longitude, radiusNM)))
        return;
    auto* message = new BaseDictionary();
    message->setDoubleForCStringKey(latitude, "latitude", 1);
    message->setDoubleForCStringKey(longitude, "longitude", 1);
    message->setDoubleForCStringKey(radiusNM, "radius", 1);
    if (synchronous_) {
        handleLoadRequest(message);
        release(message);
        return;
    }
    auto* operation = new BaseOperation();
    operation->setTarget(this, message);
    release(message);
    BaseOperation* replaced;
    {
        std::lock_guard<std::mutex> guard(pendingLock_);
        replaced = pendingOperation_;
        pendingOperation_ = operation;
    }
    // Of a burst of requests only the last one loads.
    if (replaced) {
        replaced->cancel();
        release(replaced);
    }
    enqueueLoad(operation);
}

BaseObject* AreaCache::handleMessage(BaseObject*, BaseObject* argument2)
{
    handleLoadRequest(dynamic_cast<BaseDictionary*>(argument2));
    // The operation holds the cache as its target: once it has run, the
    // cache lets go of it, or the two would keep each other alive for ever.
    BaseOperation* finished = nullptr;
    {
        std::lock_guard<std::mutex> guard(pendingLock_);
        if (pendingOperation_ && pendingOperation_ == BaseOperation::currentOperation()) {
            finished = pendingOperation_;
            pendingOperation_ = nullptr;
        }
    }
    release(finished);
    return this;
}

void AreaCache::handleLoadRequest(BaseDictionary* message)
{
    const double latitude = message ? message->doubleForCStringKey("latitude", 0) : 0;
    const double longitude = message ? message->doubleForCStringKey("longitude", 0) : 0;
    const double radius = message ? message->doubleForCStringKey("radius", 0) : 0;
    bool changed;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        const double enlarged = radius * kEnlargement;
        do {
            reloadRequested_ = false;
            items_->removeAllObjects();
            const double minimum = minimumRadius_.load();
            const double loadRadius = minimum > enlarged ? minimum : enlarged;
            setBox(rectAroundCenter(latitude, longitude, loadRadius));
            loadedRadius_ = loadRadius;
            changed = loadItems(latitude, longitude, loadRadius);
        } while (reloadRequested_);
    }
    if (changed)
        didUpdate();
}

int AreaCache::flush()
{
    std::unique_lock<std::recursive_mutex> guard(lock_, std::try_to_lock);
    if (!guard.owns_lock()) {
        reloadRequested_ = true;
        return 1;
    }
    items_->removeAllObjects();
    setBox(AreaCacheBox());
    loadedRadius_ = 0;
    return 0;
}

void AreaCache::setMinimumRadius(double radiusNM)
{
    flush();
    minimumRadius_ = radiusNM;
}

BaseArray* AreaCache::copyItems(AreaCacheBox* coveredBox)
{
    std::unique_lock<std::recursive_mutex> guard(lock_, std::try_to_lock);
    if (!guard.owns_lock())
        return nullptr;
    if (coveredBox)
        *coveredBox = box_;
    return autorelease(items_->copy(1));
}

bool AreaCache::loadItems(double, double, double) { return false; }

void AreaCache::didUpdate() {}

void AreaCache::postUpdateNotification(BaseString* name) { BaseEventLoop::mainLoop()->postMessage(name, nullptr, this, 0); }
