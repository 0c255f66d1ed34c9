/*
 * Fetches the waypoints around a position through a masked search and derives a list filtered by
 * type from them. updateCacheForLat stores the loaded items, and cacheDidUpdate rebuilds the
 * filtered list from them and passes a copy of the items to the moving map if this is the shared
 * cache. Both lists are read under cacheLock, while the mask and the search are atomics that can
 * be changed without it.
 */
#include "app/aerodata/PlatformWaypointsCache.h"

#include "app/aerodata/MovingMapWaypoints.h"
#include "app/aerodata/WaypointDatabases.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSUserDefaults.h"

namespace {

// Only the map's own cache feeds the map; others (the 3D view's) keep their items.
std::atomic<const PlatformWaypointsCache*> sharedInstance{nullptr};

Ref<NSNumber> defaultsNumber(const char* key)
{
    Ref<NSObject> value = NSUserDefaults::standardUserDefaults()->objectForKey(NSString::stringWithUTF8String(key).get());
    return Ref<NSNumber>(dynamic_cast<NSNumber*>(value.get()));
}

}  // namespace

PlatformWaypointsCache* PlatformWaypointsCache::sharedCache()
{
    static PlatformWaypointsCache* const shared = [] {
        PlatformWaypointsCache* cache = keptForever(new PlatformWaypointsCache());
        cache->setNearbySearch(WaypointDatabases::sharedDatabases());
        const Ref<NSNumber> mask = defaultsNumber("filteredMask");
        cache->setWaypointsMask(mask ? static_cast<int>(mask->longLongValue()) : kAllTypesMask);
        // Published after the search and mask are set, so cacheDidUpdate cannot take this cache
        // for the map's own before it is configured.
        sharedInstance.store(cache);
        return cache;
    }();
    return shared;
}

void PlatformWaypointsCache::setWaypointsMask(int mask)
{
    // exchange swaps and returns the old mask in one step, so setting the current mask again keeps
    // the loaded items.
    if (waypointsMask_.exchange(mask) != mask)
        flushCache();
}

Ref<NSArray> PlatformWaypointsCache::getFilteredPoints()
{
    cacheLock()->lock();
    Ref<NSArray> copy = filteredPoints_ ? copyOfArray(filteredPoints_.get()) : NSMutableArray::arrayWithCapacity(0);
    cacheLock()->unlock();
    return copy;
}

bool PlatformWaypointsCache::hiddenPointsSelectable()
{
    const Ref<NSNumber> enabled = defaultsNumber("enableHiddenPointsSelection");
    return enabled && enabled->boolValue();
}

bool PlatformWaypointsCache::updateCacheForLat(double latitude, double longitude, double radius)
{
    NearbyWaypointsSearch* search = nearbySearch_.load();
    if (!search)
        return false;
    // With hidden points selectable, the load ignores the user's mask, and cacheDidUpdate applies
    // it to the filtered list instead.
    const int mask = hiddenPointsSelectable() ? kAllTypesMask : waypointsMask();
    Ref<NSMutableArray> items = NSMutableArray::arrayWithCapacity(10000);
    // The search takes longitude before latitude, the reverse of this method's own parameters.
    search->addNearbyWaypointsWithMask(items.get(), longitude, latitude, radius, mask);
    setCachedItems(items);
    return true;
}

void PlatformWaypointsCache::cacheDidUpdate()
{
    const bool filtered = hiddenPointsSelectable();
    const int mask = waypointsMask();
    cacheLock()->lock();
    filteredPoints_ = NSMutableArray::arrayWithCapacity(500);
    const Ref<NSString> typeKey = NSString::stringWithUTF8String("waypoint_type");
    for (std::size_t i = 0; cachedItems() && i < cachedItems()->count(); ++i) {
        Ref<NSObject> item = cachedItems()->objectAtIndex(i);
        if (filtered) {
            const auto* waypoint = dynamic_cast<const NSDictionary*>(item.get());
            const auto* type =
                dynamic_cast<const NSNumber*>(waypoint ? waypoint->objectForKey(typeKey.get()).get() : nullptr);
            const long long code = type ? type->longLongValue() : -1;
            // The range check comes first because shifting a 32-bit value by a negative count or
            // by 32 and more is undefined. With mask 0b1010, type 3 tests bit value 8 and stays,
            // while type 2 tests 4 and is dropped. A missing type counts as -1 and is dropped too.
            if (code < 0 || code >= 32 || !(mask & (1u << code)))
                continue;
        }
        filteredPoints_->addObject(item);
    }
    // Copied under the lock, so the map calls below can run after it is released.
    Ref<NSArray> items = cachedItems() ? copyOfArray(cachedItems()) : NSMutableArray::arrayWithCapacity(0);
    cacheLock()->unlock();

    if (this != sharedInstance.load())
        return;
    MovingMapWaypoints* map = MovingMapWaypoints::shared();
    map->setCachedNearbyWaypoints(items);
    map->sortVisibleWaypoints();
    map->reloadWaypoints(items);
    map->notifyOnUpdates();
}

Ref<NSString> PlatformWaypointsCache::topoKey() const
{
    return NSString::stringWithUTF8String("waypoint_id");
}
