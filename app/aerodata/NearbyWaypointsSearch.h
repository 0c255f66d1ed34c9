#pragma once

#include "platform/foundation/NSMutableArray.h"

// The waypoint databases' masked search around a point, as the map's
// waypoint cache loads through it (PlatformWaypointsCache::setNearbySearch).
class NearbyWaypointsSearch {
public:
    virtual ~NearbyWaypointsSearch() = default;

    // Adds to `waypoints` every waypoint within `radiusNM` of the point whose
    // type has its bit set in `mask`.
    virtual void addNearbyWaypointsWithMask(NSMutableArray* waypoints, double longitude, double latitude,
                                            double radiusNM, int mask) = 0;
};
