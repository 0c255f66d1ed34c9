// MovingMapWaypoints: what the aeronautical data side asks of the moving
// map's view and manager: the list of waypoints near the aircraft that the
// map last took from its waypoint cache, the calls that hand it a new one,
// the refresh of its airspaces, the redraw of its cells, and the label
// rasters of each area cache. The map installs its own; until then a
// stand-in keeps an empty list and no label rasters.
#pragma once

#include "app/aerodata/ToponymsFactory.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/Ref.h"

class MovingMapWaypoints {
public:
    virtual ~MovingMapWaypoints() = default;

    // The nearby records (editable dictionaries with "current_distance").
    virtual Ref<NSArray> cachedNearbyWaypoints() = 0;
    virtual void setCachedNearbyWaypoints(Ref<NSArray> waypoints) = 0;
    virtual void sortVisibleWaypoints() = 0;
    virtual void notifyOnUpdates() = 0;
    // The map looks again for the waypoints near the aircraft.
    virtual void findNearbyWaypoints() {}
    // The map refreshes its airspace list around its pan centre (unless a
    // refresh runs already) and redraws.
    virtual void findNearbyZones() {}
    // The map manager's redraw of its waypoint cells.
    virtual void reloadWaypoints(Ref<NSArray> waypoints) = 0;
    // The map centres on the position (degrees).
    virtual void panToLon(double /*longitude*/, double /*latitude*/) {}
    // The map manager drops the map tiles it holds in memory.
    virtual void _flushCachedTiles() {}
    // A new, empty label raster factory for one area cache; none where the
    // map draws no labels.
    virtual Ref<ToponymsFactory> makeTopoRasterFactory() { return Ref<ToponymsFactory>(); }

    // The installed map, or the stand-in with an empty list.
    static MovingMapWaypoints* shared();
    // Null goes back to the stand-in. The map outlives its users.
    static void setShared(MovingMapWaypoints* map);
};
