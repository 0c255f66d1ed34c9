// AirspacesCache: the airspace zones around the map centre, loaded off the
// main thread from every airspace database (AirspacesLoader), and the zones
// the user wants to see: those of the selected classes (setting
// "zonesFilteredMask", never glider prohibited zones) whose vertical extent
// meets the altitude window (setting "zonesAlt", or the aircraft's altitude
// in automatic mode). Each filter run of the shared cache posts
// "AIRSPACES_CACHE_DID_UPDATE_NOTIFICATION" through the main event loop.
//
// A private cache (the route profile's, one per leg) filters with the fixed
// window 0 to 60000 ft, takes its zones from the shared cache and never
// announces.
//
// Readers (copyFilteredItems, decodedPolygonForZone, flushPolygonCache) take
// only the short filter lock, never the cache lock a load holds. A change of
// setting or of the aircraft's altitude refilters on the loader queue, after
// any running load, so neither the settings' lock nor the caller ever waits
// for a load.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "pelindor/aerodata/AreaCache.h"

class AirspacesLoader;
class BaseArray;
class BaseBuffer;
class BaseDictionary;
class BaseString;
class BaseUserDefaults;

class AirspacesCache : public AreaCache {
public:
    // Steps of the aircraft's altitude (feet) smaller than this do not
    // refilter.
    static constexpr int kAltitudeStep = 250;
    static constexpr double kSharedMinimumRadius = 200.0;

    static BaseString* didUpdateNotification();  // "AIRSPACES_CACHE_DID_UPDATE_NOTIFICATION"
    // Asynchronous, not private, minimum radius 200 NM; created on first use.
    static AirspacesCache* sharedCache();

    // Reads the two settings of `settings` (the shared store when null),
    // writing the default class mask when it is missing, filters and starts
    // observing them; the store holds the cache while it observes.
    AirspacesCache(bool synchronous, bool privateMode, double minimumRadiusNM, BaseUserDefaults* settings = nullptr);
    ~AirspacesCache() override;

    AirspacesCache(const AirspacesCache&) = delete;

    const char* className() const override;
    // The load body, and the refilter runs queued by changes.
    BaseObject* handleMessage(BaseObject* argument1, BaseObject* argument2) override;
    void didChangeValueForKey(BaseString* key, BaseObject* value, int result, BaseObject* origin) override;

    // A new pool-owned array of the zones that pass the filter.
    BaseArray* copyFilteredItems();
    // The zone's drawing records (ZoneDrawingRecords), decoded once and kept
    // per database and id; null when the zone has no readable outline.
    // Pool-owned (retained by the caller to keep it past a flush).
    BaseBuffer* decodedPolygonForZone(BaseDictionary* zone);
    void flushPolygonCache();
    // Feet; a step of 250 ft or more refilters in automatic mode.
    void setCurrentAltitude(int feet);
    bool labelsEnabled() const;
    // Borrowed; null before the first load.
    AirspacesLoader* loader() const { return loader_.load(); }
    // Takes the source's zones and covered box, unless it is loading.
    void copyFromCache(AirspacesCache* source);
    void startObservingSettings();
    void stopObservingSettings();

    bool privateMode() const { return privateMode_; }
    uint32_t classMask() const { return classMask_.load(); }
    int altitudeFilter() const { return altitudeFilter_.load(); }
    int currentAltitude() const { return currentAltitude_.load(); }

protected:
    bool loadItems(double latitude, double longitude, double radiusNM) override;
    // The filter announces; a load has nothing more to say.
    void didUpdate() override;

private:
    // With takeCacheLock false the caller holds the cache lock. A new cache
    // filters without announcing: the shared one is made under the
    // singleton lock, where no observer may be called.
    void runFilter(bool takeCacheLock, bool announce = true);
    // Hands a refilter to the loader queue.
    void scheduleFilter();

    const bool privateMode_;
    BaseUserDefaults* const settings_;
    std::atomic<uint32_t> classMask_ {0};
    std::atomic<int> altitudeFilter_ {0};
    std::atomic<int> currentAltitude_ {0};
    std::atomic<bool> observing_ {false};
    // Guards filteredItems_ and polygonCache_, held only for short list work.
    std::recursive_mutex filterLock_;
    BaseArray* filteredItems_;
    BaseDictionary* polygonCache_;
    std::atomic<AirspacesLoader*> loader_ {nullptr};
};
