// GeoGridCacheSources: the application's sources of the geo-grid renderer:
// the shared airspace, waypoint, weather-station and obstacle caches and the
// shared settings store.
//
// The shared airspace cache is taken when the sources are made, with the
// grid, so that none of the calls below ever makes it: the grid flushes its
// polygons from inside a notification delivery, where making the cache (and
// so observing the settings store) must not happen.
#pragma once

#include "pelindor/maprender/GeoGridSources.h"

class AirspacesCache;

class GeoGridCacheSources : public GeoGridSources {
public:
    GeoGridCacheSources();

    const char* className() const override;

    BaseArray* copyWaypointItems() override;
    BaseArray* copyWeatherStationItems() override;
    BaseArray* copyObstacleItems() override;
    BaseArray* copyFilteredAirspaceItems() override;
    bool airspaceLabelsEnabled() override;
    void flushAirspacePolygons() override;
    bool weatherOnMap() override;
    bool obstaclesOnMap() override;
    void updateAirspaces(double latitude, double longitude, double radiusNM) override;
    void updateWeatherStations(double latitude, double longitude, double radiusNM) override;
    void updateObstacles(double latitude, double longitude, double radiusNM, double mapScale) override;

private:
    AirspacesCache* const airspaces_;  // the shared cache, which lives for the process
};
