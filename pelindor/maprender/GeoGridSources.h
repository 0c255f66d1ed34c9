// GeoGridSources: what the geo-grid renderer reads from outside itself: the
// items of the area caches around the map centre, the refresh of those
// caches, and the two map settings that switch weather stations and
// obstacles on. The renderer holds one (retained); GeoGridCacheSources is the
// application's, tests give their own.
//
// The copy operations run on the render worker and never wait for a load:
// a cache that is loading answers null.
#pragma once

#include "qlx/core/BaseObject.h"

class BaseArray;

class GeoGridSources : public BaseObject {
public:
    // New pool-owned arrays of item dictionaries; null while loading.
    virtual BaseArray* copyWaypointItems() = 0;
    virtual BaseArray* copyWeatherStationItems() = 0;
    virtual BaseArray* copyObstacleItems() = 0;
    // The airspaces that pass the class and altitude filter; never null.
    virtual BaseArray* copyFilteredAirspaceItems() = 0;
    // Airspace labels on.
    virtual bool airspaceLabelsEnabled() = 0;
    // Empties the decoded-polygon cache of the airspaces.
    virtual void flushAirspacePolygons() = 0;
    // The settings "weatherOnMap" and "obstaclesOnMap".
    virtual bool weatherOnMap() = 0;
    virtual bool obstaclesOnMap() = 0;
    // Refreshes around a centre, radius in nautical miles; the obstacles
    // also learn the map scale their level depends on.
    virtual void updateAirspaces(double latitude, double longitude, double radiusNM) = 0;
    virtual void updateWeatherStations(double latitude, double longitude, double radiusNM) = 0;
    virtual void updateObstacles(double latitude, double longitude, double radiusNM, double mapScale) = 0;
};
