// The rows the waypoints tool writes: an aerodrome or another point with its
// runways and frequencies, as read from the public data or invented.
#pragma once

#include <string>
#include <vector>

struct ToolRunway {
    std::string designator;  // "09/27"
    int lengthFeet = 0, widthFeet = 0, surface = 0, orientation = 0;
};

struct ToolFrequency {
    std::string type, description, megahertz;
};

struct ToolWaypoint {
    std::string identifier, name, country, state;
    int type = 0;
    double latitude = 0, longitude = 0, elevationFeet = 0;
    int weight = 0;
    // Navaids only.
    std::string channel, frequency;
    std::vector<ToolRunway> runways;
    std::vector<ToolFrequency> frequencies;
};

struct ToolBox {
    double west = 0, south = 0, east = 0, north = 0;
    bool contains(double latitude, double longitude) const
    {
        return longitude >= west && longitude <= east && latitude >= south && latitude <= north;
    }
};
