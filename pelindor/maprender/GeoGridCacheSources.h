// GeoGridCacheSources: the application's sources of the geo-grid renderer:
// the shared airspace, waypoint, weather-station and obstacle caches and the
// shared settings store.
//
// The shared airspace, obstacle and weather-station caches are taken when
// the sources are made, with the grid, on the main thread, so that none of
// the calls below ever makes one: making a cache observes the settings
// store, which must happen neither inside a notification delivery (the grid
// flushes its polygons from one) nor on the render worker while the main
// thread changes settings.
#pragma once

#include "pelindor/maprender/GeoGridSources.h"

class AirspacesCache;
class ObstaclesCache;
class WeatherStationsCache;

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
    // The shared caches, which live for the process.
    AirspacesCache* const airspaces_;
    ObstaclesCache* const obstacles_;
    WeatherStationsCache* const stations_;
};
