// WeatherStationsCache, the weather stations around the map centre: an area
// cache that loads at once on the asking thread, at least 300 NM around the
// centre, from its stations loader. A load that changed the items posts
// "STATIONS_CACHE_DID_UPDATE_NOTIFICATION" through the event loop.
#pragma once

#include "pelindor/aerodata/AreaCache.h"

class WeatherStationsLoader;

class WeatherStationsCache : public AreaCache {
public:
    static constexpr double kMinimumRadiusNM = 300.0;

    // The one cache, created on first use.
    static WeatherStationsCache* sharedCache();

    // Synchronous, with a loader over "stations.sql" of the resources.
    WeatherStationsCache();
    ~WeatherStationsCache() override;

    const char* className() const override;
    WeatherStationsLoader* loader() const { return loader_; }

protected:
    // Appends the stations within the radius; always true.
    bool loadItems(double latitude, double longitude, double radiusNM) override;
    void didUpdate() override;

private:
    WeatherStationsLoader* loader_;
};
