// GeoGridCacheSources: the application's sources of the geo-grid renderer:
// the shared waypoint, weather-station and obstacle caches and the shared
// settings store.
//
// The airspace cache is not part of this build yet: no airspaces, no
// labels, nothing to refresh or flush.
#pragma once

#include "pelindor/maprender/GeoGridSources.h"

class GeoGridCacheSources : public GeoGridSources {
public:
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
};
