// ObstaclesCache: the obstacle dictionaries (ObstaclesLoader) around the map
// centre, at the detail level of the map scale. It reloads when obstacles are
// switched on, when the altitude margin changes, and when the aircraft has
// climbed or descended by more than kAltitudeReloadStep since the last
// reload; it posts "OBSTACLES_CACHE_DID_UPDATE_NOTIFICATION" after each load.
#pragma once

#include <atomic>

#include "pelindor/aerodata/AreaCache.h"

class BaseUserDefaults;
class ObstaclesLoader;

class ObstaclesCache : public AreaCache {
public:
    // Feet.
    static constexpr double kAltitudeReloadStep = 100.0;
    static BaseString* didUpdateNotification();

    // The singleton, with a minimum radius of 20 NM.
    static ObstaclesCache* sharedCache();

    // Follows the settings of `store` (the shared settings when null), which
    // holds the cache while it observes: stopObservingSettings lets it go.
    explicit ObstaclesCache(double minimumRadius, BaseUserDefaults* store = nullptr);
    ~ObstaclesCache() override;

    ObstaclesCache(const ObstaclesCache&) = delete;

    const char* className() const override;
    void didChangeValueForKey(BaseString* key, BaseObject* value, int result, BaseObject* origin) override;
    // Ends the settings observation of the cache and of its loader.
    void stopObservingSettings();

    // A new scale empties the cache, so that the next request loads at the
    // scale's level.
    void setMapScale(double scale);
    double mapScale() const { return mapScale_.load(); }
    // Borrowed; made with the cache and kept for its life.
    ObstaclesLoader* loader() const { return loader_; }

protected:
    bool loadItems(double latitude, double longitude, double radiusNM) override;
    void didUpdate() override;

private:
    BaseUserDefaults* const store_;
    // Made in the constructor, before the cache observes the settings, so
    // that it is told of an altitude change first and a reload the cache
    // starts on it filters with the new values. The cache lock is never held
    // while settings are read (setting a value calls its observers under
    // the settings' lock).
    ObstaclesLoader* const loader_;
    bool observing_ = false;
    std::atomic<double> mapScale_ {1.0};
    // The aircraft altitude (feet) of the last reload it caused.
    std::atomic<double> reloadAltitude_ {0};
};
