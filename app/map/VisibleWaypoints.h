// VisibleWaypoints: the map's waypoints around the centre split by type code
// (0 to 31) and sorted by "weight", heaviest first, so that drawing can stop
// at the first waypoint too light for the scale. Rebuilt once per cache
// update, on the main thread.
#pragma once

#include <array>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/Ref.h"

class VisibleWaypoints {
public:
    static constexpr int kTypeCount = 32;

    VisibleWaypoints();
    // Empties the lists, then files every waypoint of `waypoints` under its
    // "waypoint_type"; a type outside 0 to 31 goes nowhere.
    void sortVisibleWaypoints(const NSArray* waypoints);
    // Replaces the list of a type (0 to 31) with a copy of `waypoints`, in
    // its order.
    void setListForType(int type, const NSArray* waypoints);
    // The list of a type; an empty list outside 0 to 31.
    const NSArray* listForType(int type) const;

private:
    std::array<Ref<NSMutableArray>, kTypeCount> lists_;
    Ref<NSMutableArray> none_;
};
