// WaypointsDatabaseWriter: writes "waypoints.db" (the built-in waypoint
// database: waypoints, runways, airports_frequencies and bake) and the empty
// user database template "UserDatabase.sql" (the same tables and zones).
// Runway, frequency and navaid details also go into the masked "data"
// column, as the readers take them from there first.
#pragma once

#include <string>
#include <vector>

#include "tools/waypoints_db/ToolWaypoint.h"

class WaypointsDatabaseWriter {
public:
    // Replaces the file; false with why in `error`.
    static bool writeBuiltIn(const std::string& path, const std::vector<ToolWaypoint>& waypoints, long long bake,
                             std::string& error);
    static bool writeUserTemplate(const std::string& path, std::string& error);
};
