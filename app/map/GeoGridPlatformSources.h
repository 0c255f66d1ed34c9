// GeoGridPlatformSources: the map's geo-grid sources. The waypoints are
// those the map itself shows, the filtered points of the platform waypoint
// cache, which the map reloads around its centre and whose every load
// re-renders the cells; the other caches and settings are the application's
// (GeoGridCacheSources).
//
// The copy runs on the render worker and waits while the platform cache
// loads (its loads never wait for the worker).
#pragma once

#include "pelindor/maprender/GeoGridCacheSources.h"

class PlatformWaypointsCache;

class GeoGridPlatformSources : public GeoGridCacheSources {
public:
    // Main thread: the shared platform cache is taken here, never made on
    // the worker.
    GeoGridPlatformSources();

    const char* className() const override;

    BaseArray* copyWaypointItems() override;

private:
    PlatformWaypointsCache* const waypoints_;  // the shared cache, which lives for the process
};
