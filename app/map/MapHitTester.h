#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/Ref.h"
#include "platform/graphics/CGGeometry.h"

// What lies under a finger on the map: weather stations, the waypoints drawn,
// route points, NOTAMs and, when nothing else is in reach, the airspaces at
// the place. Distances are overlay-layer points between the finger and the
// objects' points; the hit radius is 25 points. Every result is a copy: the
// "distance" it carries while the list is sorted and the "id" a route point
// loses never reach the map's own dictionaries. Main thread only.
class MapHitTester {
public:
    static constexpr double kHitRadius = 25;
    // A station this close hides the waypoints: they are not even looked at.
    static constexpr double kStationCover = 10;
    // The NOTAMs' distance: after every waypoint and station hit.
    static constexpr double kNotamDistance = 25.0;
    // The NOTAM search radius, in points.
    static constexpr double kNotamRadius = 20;
    // The weather symbol's centre from the station's point, as the map draws it.
    static constexpr double kStationOffsetX = 16, kStationOffsetY = -16;

    // What the map shows at the moment of the touch.
    struct Scene {
        // The position's point in the overlay layer, and back.
        std::function<CGPoint(double longitude, double latitude)> pointForPosition;
        std::function<void(CGPoint point, double& longitude, double& latitude)> positionForPoint;
        // Points per nautical mile.
        double scale = 1;
        Ref<NSArray> cachedWaypoints;
        Ref<NSArray> routePoints;
        // Held by the zone search while it runs; a tap only tries it.
        std::mutex* dbLock = nullptr;
        bool editMode = false;
        uint32_t filteredMask = 0;
        int minWeight = 0;
        // "enableHiddenPointsSelection": the filter is off.
        bool hiddenPointsSelectable = false;
        // The weather stations shown; none when they are not.
        Ref<NSArray> stations;
        // The NOTAMs around a position within a radius in metres; empty when
        // they are not shown.
        std::function<Ref<NSArray>(double latitude, double longitude, double radiusMetres)> notamsAround;
        // The airspaces at a position.
        std::function<Ref<NSArray>(double latitude, double longitude)> airspacesAt;
    };

    // What a tap finds, nearest first, "distance" removed. `emptyAirspaces`:
    // the airspaces were asked and there were none (the pick is dropped).
    struct Tap {
        Ref<NSArray> results;
        bool emptyAirspaces = false;
    };
    static Tap tapHitTest(const Scene& scene, CGPoint point);

    // The cached waypoints within reach whatever the filter, nearest first,
    // each with its "distance"; waits for the lock. Nil when none.
    static Ref<NSArray> waypointsAtPosition(const Scene& scene, CGPoint point);
};
