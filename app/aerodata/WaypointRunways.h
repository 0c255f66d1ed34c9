// WaypointRunways: the runway vocabulary of the waypoint screens: the texts
// of the runway surface codes and the size text of a runway in the user's
// length unit.
#pragma once

#include <string>

class WaypointRunways {
public:
    // "Asphalt" (1) to "Water" (9); "Unknown" for 0 and any other code.
    static std::string surfaceForSurfaceID(long long code);
    // "<length> <unit>" from feet, rounded to a whole unit of the settings'
    // runway length unit ("ft" or "m").
    static std::string formattedWithUnitRunwaySize(long long lengthFeet);
    // "<length> <unit> x <width> <unit>" from feet, rounded to whole units
    // of the settings' runway length unit ("ft" or "m").
    static std::string formattedWithUnitRunwayLength(long long lengthFeet, long long widthFeet);
};
