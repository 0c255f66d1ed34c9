/*
 * Loads items around a position in the background and tells subclasses when they have changed. An
 * update request compares its rectangle with the cached and the pending one. If neither covers it,
 * startLoad cancels the last operation and queues a new one, whose runLoad calls the subclass's
 * updateCacheForLat and then passes the notification to the main thread. cacheLock_ is held for a
 * whole load and guards the items; stateMutex_ is held briefly and guards the rectangles, the
 * radius and the last operation. Where both are needed, cacheLock_ is taken first, and new code
 * must keep that order.
 */
#include "app/aerodata/PlatformAreaCache.h"

#include <algorithm>
#include <cmath>

#include "app/aerodata/MovingMapWaypoints.h"
#include "platform/diagnostics/Diagnostics.h"
#include "platform/foundation/NSBlockOperation.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSRunLoop.h"

namespace {

constexpr std::string_view kLogArea = "app.aerodata";

// Before a first load and after a flush the outer rectangle is all zero, so a request of positive
// size is not covered and does load.
bool contains(const AreaRect& outer, const AreaRect& inner)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width
        && inner.y + inner.height <= outer.y + outer.height;
}

}  // namespace

NSOperationQueue* PlatformAreaCache::cachesOperationQueue()
{
    static NSOperationQueue* const queue = [] {
        NSOperationQueue* made = keptForever(new NSOperationQueue());
        made->setMaxConcurrentOperationCount(1);
        return made;
    }();
    return queue;
}

AreaRect PlatformAreaCache::rectAtLat(double latitude, double longitude, double radius)
{
    // Dividing by √2 puts the square's corners on the circle, so the rectangle claims nothing
    // outside the loaded radius. At latitude 60 a radius of 84.85 gives a half height of 1 degree
    // and, as the cosine is 0.5, a half width of 2.
    const double halfHeight = radius / kNauticalMilesPerDegreeTimesRootTwo;
    const double halfWidth = halfHeight / std::cos(latitude * M_PI / 180.0);
    return AreaRect{static_cast<float>(longitude - halfWidth), static_cast<float>(latitude - halfHeight),
                    static_cast<float>(2 * halfWidth), static_cast<float>(2 * halfHeight)};
}

PlatformAreaCache::PlatformAreaCache() : toponymsFactory_(MovingMapWaypoints::shared()->makeTopoRasterFactory()) {}

void PlatformAreaCache::flushCache()
{
    cacheLock_->lock();
    {
        std::lock_guard guard(stateMutex_);
        // A queued load was asked for before the flush: its items would be
        // stale. Dropped here, as a cancelled load that never starts can't
        // clear itself.
        if (lastOperation_)
            lastOperation_->cancel();
        // Otherwise a new request inside the old pending area would count as already on its way
        // and load nothing.
        lastOperation_ = Ref<NSOperation>();
        cachedRect_ = AreaRect{};
        pendingRect_ = AreaRect{};
    }
    cachedItems_ = Ref<NSMutableArray>();
    cacheLock_->unlock();
}

Ref<NSArray> PlatformAreaCache::getCachedItems()
{
    // Nil means busy, while an empty array means that there are no items, so callers must tell the
    // two apart.
    if (!cacheLock_->tryLock())
        return Ref<NSArray>();
    Ref<NSArray> copy = cachedItems_ ? copyOfArray(cachedItems_.get()) : NSMutableArray::arrayWithCapacity(0);
    cacheLock_->unlock();
    return copy;
}

bool PlatformAreaCache::zoneIsInCache(AreaRect rect) const
{
    std::lock_guard guard(stateMutex_);
    return contains(cachedRect_, rect);
}

void PlatformAreaCache::updateWithCenterAtLat(double latitude, double longitude, double radius)
{
    const AreaRect wanted = rectAtLat(latitude, longitude, radius);
    double loadRadius = 0;
    {
        std::lock_guard guard(stateMutex_);
        if (contains(cachedRect_, wanted) || (lastOperation_ && contains(pendingRect_, wanted)))
            return;
        // The 5 % margin keeps small moves inside the loaded area. With a cached radius of 20, a
        // request for 5 loads 20 and one for 40 loads 42.
        loadRadius = std::max(cachedRadius_, radius * 1.05);
    }
    // Called with stateMutex_ released, as startLoad locks it again and std::mutex is not
    // recursive.
    startLoad(latitude, longitude, loadRadius);
}

void PlatformAreaCache::updateWithLat(double latitude1, double longitude1, double latitude2, double longitude2)
{
    // The first corner has to be the south-west one, or width and height come out negative.
    const AreaRect wanted{static_cast<float>(longitude1), static_cast<float>(latitude1),
                          static_cast<float>(longitude2 - longitude1), static_cast<float>(latitude2 - latitude1)};
    double loadRadius = 0;
    {
        std::lock_guard guard(stateMutex_);
        if (contains(cachedRect_, wanted) || (lastOperation_ && contains(pendingRect_, wanted)))
            return;
        loadRadius = cachedRadius_;
    }
    startLoad((latitude1 + latitude2) / 2, (longitude1 + longitude2) / 2, loadRadius);
}

double PlatformAreaCache::cachedRadius() const
{
    std::lock_guard guard(stateMutex_);
    return cachedRadius_;
}

void PlatformAreaCache::setCachedRadius(double radius)
{
    std::lock_guard guard(stateMutex_);
    cachedRadius_ = radius;
}

AreaRect PlatformAreaCache::cachedRect() const
{
    std::lock_guard guard(stateMutex_);
    return cachedRect_;
}

Ref<NSOperation> PlatformAreaCache::lastOperation() const
{
    std::lock_guard guard(stateMutex_);
    return lastOperation_;
}

bool PlatformAreaCache::updateCacheForLat(double, double, double)
{
    Diagnostics::report(Diagnostics::Level::error, kLogArea, "AreaCache->updateCache Abstract method");
    return false;
}

void PlatformAreaCache::cacheDidUpdate()
{
    Diagnostics::report(Diagnostics::Level::error, kLogArea, "AreaCache->cacheDidUpdate Abstract method");
}

Ref<NSString> PlatformAreaCache::topoKey() const
{
    return Ref<NSString>();
}

Ref<NSMutableArray> PlatformAreaCache::copyOfArray(const NSArray* array)
{
    Ref<NSMutableArray> copy = NSMutableArray::arrayWithCapacity(array->count());
    for (std::size_t i = 0; i < array->count(); ++i)
        copy->addObject(array->objectAtIndex(i));
    return copy;
}

void PlatformAreaCache::startLoad(double latitude, double longitude, double radius)
{
    // The block keeps the cache alive until the load and its notification are over.
    Ref<PlatformAreaCache> self(this);
    // The block needs its own operation, which exists only once the block is made, so the pointer
    // is filled in afterwards. It is raw because a Ref would make the operation own itself through
    // its block.
    auto operation = std::make_shared<NSOperation*>(nullptr);
    Ref<NSBlockOperation> load = NSBlockOperation::blockOperationWithBlock(
        [self, operation, latitude, longitude, radius] { self->runLoad(*operation, latitude, longitude, radius); });
    *operation = load.get();
    {
        std::lock_guard guard(stateMutex_);
        if (lastOperation_)
            lastOperation_->cancel();
        lastOperation_ = load;
        pendingRect_ = rectAtLat(latitude, longitude, radius);
    }
    // Queued only after lastOperation_ is set: a load that finished earlier would not find itself
    // there, and would then stay recorded as pending.
    cachesOperationQueue()->addOperation(load);
}

void PlatformAreaCache::runLoad(NSOperation* operation, double latitude, double longitude, double radius)
{
    cacheLock_->lock();
    // Cancelled after it started waiting for the lock (by a flush or a newer request).
    const bool loaded = !operation->isCancelled() && updateCacheForLat(latitude, longitude, radius);
    // Set with cacheLock_ still held, so a flush can't come between the new items and their
    // rectangle.
    if (loaded) {
        std::lock_guard guard(stateMutex_);
        cachedRect_ = rectAtLat(latitude, longitude, radius);
    }
    // Released before the main thread is involved, since updateCacheRectAndNotify takes this lock
    // there.
    cacheLock_->unlock();
    if (loaded) {
        Ref<PlatformAreaCache> self(this);
        NSRunLoop::performOnMainThread([self] { self->updateCacheRectAndNotify(); }, true);
    }
    std::lock_guard guard(stateMutex_);
    // A newer request may have put its own operation here, and its pending area must survive the
    // end of this one.
    if (lastOperation_.get() == operation) {
        lastOperation_ = Ref<NSOperation>();
        pendingRect_ = AreaRect{};
    }
}

void PlatformAreaCache::updateCacheRectAndNotify()
{
    const Ref<NSString> key = topoKey();
    if (key && toponymsFactory_) {
        Ref<NSMutableArray> names = NSMutableArray::arrayWithCapacity(0);
        cacheLock_->lock();
        for (std::size_t i = 0; cachedItems_ && i < cachedItems_->count(); ++i) {
            const auto* item = dynamic_cast<const NSDictionary*>(cachedItems_->objectAtIndex(i).get());
            if (Ref<NSObject> name = item ? item->objectForKey(key.get()) : Ref<NSObject>())
                names->addObject(name);
        }
        // Released before the calls below, so that a cacheDidUpdate override can get the items
        // from getCachedItems instead of nil.
        cacheLock_->unlock();
        toponymsFactory_->flushRastersNotInArray(names.get());
    }
    cacheDidUpdate();
}
