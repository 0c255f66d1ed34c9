// WaypointsCache: the area cache of the waypoints around the map centre,
// filtered by the user's waypoint-type mask and, for aerodromes, by the
// runway settings, nearest first. It follows the three settings, reloading
// around the last requested centre when one changes.
#pragma once

#include <atomic>

#include "pelindor/aerodata/AreaCache.h"

class BaseArray;
class BaseString;
class BaseUserDefaults;
class WaypointsLoader;

class WaypointsCache : public AreaCache {
public:
    static constexpr int kDefaultWaypointsMask = 0x3ffffff;

    // Minimum radius 200 NM, created on first use.
    static WaypointsCache* sharedCache();
    static BaseString* startUpdateNotification();  // "WAYPOINTS_CACHE_START_UPDATE_NOTIFICATION"
    static BaseString* didUpdateNotification();    // "WAYPOINTS_CACHE_DID_UPDATE_NOTIFICATION"

    // Asynchronous; writes the default mask when the setting is missing. The
    // settings are the shared store's unless another one is given (retained).
    explicit WaypointsCache(double minimumRadius, BaseUserDefaults* settings = nullptr);
    ~WaypointsCache() override;

    const char* className() const override;
    WaypointsLoader* loader() const { return loader_; }
    int waypointsMask() const { return waypointsMask_.load(); }

    void didChangeValueForKey(BaseString* key, BaseObject* value, int result, BaseObject* origin) override;

protected:
    bool loadItems(double latitude, double longitude, double radiusNM) override;
    void didUpdate() override;

private:
    // Drops the aerodromes without a runway of the set surface and length.
    void filterByRunways(BaseArray* rows);
    // Copies the map settings the loads use, so that a load never takes the
    // settings' lock while it holds the cache's (a change of setting takes
    // them the other way round).
    void readSettings();

    BaseUserDefaults* settings_;
    WaypointsLoader* loader_;
    std::atomic<int> waypointsMask_ {kDefaultWaypointsMask};
    std::atomic<bool> pavedRunwayOnly_ {false};
    std::atomic<int> minimumRunwayLength_ {0};
};
