#pragma once

#include "app/aerodata/TopoRasterFactory.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/Ref.h"

// What the area caches ask of the moving map: a label raster factory for each
// cache, and the map's lists of the waypoints around the aircraft. The moving
// map installs its own; until then nothing is installed, caches keep no label
// rasters and the map's nearby list stays empty.
class MovingMapSeam {
public:
    virtual ~MovingMapSeam() = default;

    virtual Ref<TopoRasterFactory> makeTopoRasterFactory() = 0;
    // The map view's list of the waypoints around the aircraft.
    virtual void setCachedNearbyWaypoints(Ref<NSArray> waypoints) = 0;
    virtual void sortVisibleWaypoints() = 0;
    virtual void notifyOnUpdates() = 0;
    // The map manager's waypoints.
    virtual void reloadWaypoints(Ref<NSArray> waypoints) = 0;

    // The installed seam (not owned), or nullptr; install(nullptr) removes it.
    static MovingMapSeam* installed() noexcept;
    static void install(MovingMapSeam* seam) noexcept;
};
