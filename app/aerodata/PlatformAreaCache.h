#pragma once

#include <mutex>

#include "app/aerodata/ToponymsFactory.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSLock.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSOperation.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Ref.h"

// A rectangle in degrees: origin longitude and latitude, width and height.
struct AreaRect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
};

// The items around a point, loaded on one serial queue shared by every area
// cache, under the cache's lock. Readers that must not wait (the map's
// drawing) take a copy with getCachedItems, which gives nil while a load runs.
//
// The cached rectangle is the area the items cover: it is set only after a
// load has succeeded, and it claims no more than the radius that load used, so
// a failed or cancelled load never leaves an area marked as covered.
class PlatformAreaCache : public NSObject {
public:
    static constexpr double kNauticalMilesPerDegreeTimesRootTwo = 84.8528137423857;

    static NSOperationQueue* cachesOperationQueue();
    // The square of half-side radius / (60·√2) degrees of latitude around the
    // point, widened in longitude by 1 / cos(latitude).
    static AreaRect rectAtLat(double latitude, double longitude, double radius);

    PlatformAreaCache();

    // Zero rectangle and no items; waits for a running load.
    void flushCache();
    // A copy of the items, or nil when a load or a flush holds the lock.
    [[nodiscard]] Ref<NSArray> getCachedItems();
    // True when `rect` lies inside the cached rectangle, edges included.
    [[nodiscard]] bool zoneIsInCache(AreaRect rect) const;

    // Loads around the point unless the circle of `radius` NM is covered; the
    // load takes max(cachedRadius, 1.05·radius).
    void updateWithCenterAtLat(double latitude, double longitude, double radius);
    // Loads around the centre of the two corners with cachedRadius unless
    // their rectangle is covered.
    void updateWithLat(double latitude1, double longitude1, double latitude2, double longitude2);

    [[nodiscard]] double cachedRadius() const;
    void setCachedRadius(double radius);
    [[nodiscard]] AreaRect cachedRect() const;
    // The load queued or running, nil when none.
    [[nodiscard]] Ref<NSOperation> lastOperation() const;
    // nil when the moving map gave no label factory.
    [[nodiscard]] ToponymsFactory* toponymsFactory() const noexcept { return toponymsFactory_.get(); }

protected:
    // The load, on the queue with the lock held: fills the items for the
    // circle of `radius` NM around the point; false when it failed.
    virtual bool updateCacheForLat(double latitude, double longitude, double radius);
    // On the main thread after a successful load.
    virtual void cacheDidUpdate();
    // The item key whose values name the label rasters to keep; nil for none.
    virtual Ref<NSString> topoKey() const;

    NSLock* cacheLock() const noexcept { return cacheLock_.get(); }
    // With the lock held.
    NSMutableArray* cachedItems() const noexcept { return cachedItems_.get(); }
    void setCachedItems(Ref<NSMutableArray> items) { cachedItems_ = std::move(items); }

    static Ref<NSMutableArray> copyOfArray(const NSArray* array);

private:
    void startLoad(double latitude, double longitude, double radius);
    void runLoad(NSOperation* operation, double latitude, double longitude, double radius);
    void updateCacheRectAndNotify();

    const Ref<NSLock> cacheLock_ = makeRef<NSLock>();
    const Ref<ToponymsFactory> toponymsFactory_;
    Ref<NSMutableArray> cachedItems_;

    // Guards what callers of any thread read while loads come and go.
    mutable std::mutex stateMutex_;
    AreaRect cachedRect_;
    // The area the pending load will cover, so repeated requests inside it
    // don't cancel and queue it again.
    AreaRect pendingRect_;
    double cachedRadius_ = 0;
    Ref<NSOperation> lastOperation_;
};
