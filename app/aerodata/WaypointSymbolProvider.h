#pragma once

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/Ref.h"
#include "platform/ui/UIImage.h"

// The waypoint database owner's symbol of a waypoint record (an aerodrome's
// symbol follows its runways); WaypointCell shows it once the owner has
// given itself (WaypointCell::setSymbolProvider).
class WaypointSymbolProvider {
public:
    virtual ~WaypointSymbolProvider() = default;
    virtual Ref<UIImage> symbolForWaypoint(const NSDictionary* waypoint) = 0;
};
