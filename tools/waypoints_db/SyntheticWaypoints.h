// SyntheticWaypoints: invented points in a box, for a database that never
// pretends to be real: aerodromes (when no public list is at hand), navaids,
// reporting points and fixes, every name ending in "(not for navigation)".
#pragma once

#include <vector>

#include "tools/waypoints_db/ToolWaypoint.h"

class SyntheticWaypoints {
public:
    static std::vector<ToolWaypoint> aerodromes(const ToolBox& box);
    static std::vector<ToolWaypoint> navigationPoints(const ToolBox& box);
    // A dense grid of `count` reporting points over the world, for the
    // benchmarks.
    static std::vector<ToolWaypoint> world(int count);
};
