// AreaCache: the items of one kind (waypoints, airspaces, obstacles, weather
// stations) around a centre, for a radius in nautical miles. A request whose
// area is not already covered reloads the cache on the one loader queue that
// every cache shares; readers take a copy of the items and never wait for a
// load (a busy cache answers null items, "covered", "reload requested").
//
// Concrete caches override loadItems (true when the content changed) and
// didUpdate (posts their DID_UPDATE notification through the main event
// loop, the cache as sender).
#pragma once

#include <atomic>
#include <mutex>

#include "qlx/core/BaseObject.h"

class BaseArray;
class BaseDictionary;
class BaseOperation;
class BaseOperationQueue;
class BaseString;

struct AreaCacheBox {
    double minLongitude = 0, minLatitude = 0, width = 0, height = 0;
};

class AreaCache : public BaseObject {
public:
    // Load factor of a request's radius, so that most later requests fall
    // inside the cached box.
    static constexpr double kEnlargement = 1.05;

    explicit AreaCache(bool synchronous);
    ~AreaCache() override;

    AreaCache(const AreaCache&) = delete;

    const char* className() const override;
    // The load body: the message dictionary of handleLoadRequest.
    BaseObject* handleMessage(BaseObject* argument1, BaseObject* argument2) override;

    void updateWithCenter(double latitude, double longitude, double radiusNM);
    // {"latitude", "longitude", "radius"} doubles; runs on the loader thread
    // (the caller's for a synchronous cache).
    void handleLoadRequest(BaseDictionary* message);
    // 0 when emptied; 1 when a load was running and will start over instead.
    int flush();
    void setMinimumRadius(double radiusNM);
    // A new pool-owned array of the items; null while a load runs. With
    // `coveredBox`, the box those items cover, taken at the same moment.
    BaseArray* copyItems(AreaCacheBox* coveredBox = nullptr);
    bool containsRect(const AreaCacheBox& box);

    // The square inscribed in the circle, at 60 NM per degree of latitude.
    static AreaCacheBox rectAroundCenter(double latitude, double longitude, double radiusNM);
    // Appends the operation to the shared loader queue.
    static void enqueueLoad(BaseOperation* operation);
    static BaseOperationQueue* loaderQueue();

    // The covered box; answers at once, also while a load runs.
    AreaCacheBox box() const;
    double loadedRadius() const { return loadedRadius_.load(); }
    double minimumRadius() const { return minimumRadius_.load(); }
    double lastLatitude() const { return lastLatitude_; }
    double lastLongitude() const { return lastLongitude_; }
    double lastRadius() const { return lastRadius_; }

protected:
    // Fills items() for the current box; true when the content changed. The
    // base returns false.
    virtual bool loadItems(double latitude, double longitude, double radiusNM);
    // The base does nothing.
    virtual void didUpdate();
    // Posts the named notification through the main event loop, the cache
    // as sender, no data.
    void postUpdateNotification(BaseString* name);
    // The items, for loadItems and for whoever holds cacheLock().
    BaseArray* items() const { return items_; }
    // The lock a load holds for its whole duration. Recursive: a subclass
    // takes it around its own work on the items (a filter, a copy from
    // another cache), also from inside loadItems.
    std::recursive_mutex& cacheLock() const { return lock_; }
    // Replaces the covered box (a cache that took its items over from
    // another one covers that one's box). Takes cacheLock(), so it waits for
    // a load running on another thread.
    void setBox(const AreaCacheBox& box);

private:
    std::atomic<double> loadedRadius_ {0};
    std::atomic<double> minimumRadius_ {0};
    double lastLatitude_ = 0, lastLongitude_ = 0, lastRadius_ = 0;
    BaseArray* items_;
    // Held by a load for its whole duration; readers only try it.
    mutable std::recursive_mutex lock_;
    // box_ is written under both locks and read under either: box() takes
    // only boxLock_, held for a copy of four doubles, never for a load.
    mutable std::mutex boxLock_;
    AreaCacheBox box_;
    // Guards the replacement of the pending operation, which requests from
    // two threads (the map's renderer, a settings callback) may race on.
    std::mutex pendingLock_;
    BaseOperation* pendingOperation_ = nullptr;
    const bool synchronous_;
    std::atomic<bool> reloadRequested_ {false};
};
