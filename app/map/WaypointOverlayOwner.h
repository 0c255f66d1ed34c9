#pragma once

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/Ref.h"

class CalibratedChart;
class NSObject;

// What the waypoint card asks of the map that opened it.
class WaypointOverlayOwner {
public:
    virtual ~WaypointOverlayOwner() = default;
    // The waypoint the card's action is about.
    virtual void setClosestWaypoint(Ref<NSDictionary> waypoint) = 0;
    // Acts on that waypoint; the sender is the card's controller.
    virtual void waypointAction(NSObject* sender) = 0;
    // Shows that chart of the card's aerodrome on the map.
    virtual void displaySpecificApproachChart(CalibratedChart* chart) = 0;
    // Bearings are magnetic.
    virtual bool useMagneticNorth() const = 0;
};
