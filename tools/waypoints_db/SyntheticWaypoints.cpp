#include "tools/waypoints_db/SyntheticWaypoints.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "tools/flight/FlightPlan.h"

namespace {

const char* const kNotForNavigation = " (not for navigation)";
constexpr double kMetresPerFoot = 0.3048;

// A point at fractions of the box.
void place(ToolWaypoint& waypoint, const ToolBox& box, double east, double north)
{
    waypoint.longitude = box.west + (box.east - box.west) * east;
    waypoint.latitude = box.south + (box.north - box.south) * north;
}

std::string code(const char* prefix, int number)
{
    char text[16];
    std::snprintf(text, sizeof text, "%s%02d", prefix, number);
    return text;
}

// "04/22" for a runway heading 40 degrees.
std::string runwayDesignator(int heading)
{
    char designator[32];
    std::snprintf(designator, sizeof designator, "%02d/%02d", heading / 10, (heading + 180) / 10);
    return designator;
}

} // namespace

std::vector<ToolWaypoint> SyntheticWaypoints::aerodromes(const ToolBox& box)
{
    struct Field {
        double east, north;
        int type, lengthFeet, surface, heading;
    };
    const Field fields[] = {{0.35, 0.45, 1, 9700, 1, 40},  {0.2, 0.6, 1, 5200, 2, 160}, {0.6, 0.55, 1, 2600, 3, 90},
                            {0.75, 0.3, 6, 1300, 3, 120},  {0.5, 0.7, 7, 2000, 3, 180}, {0.4, 0.35, 4, 0, 0, 0},
                            {0.55, 0.25, 5, 3000, 5, 70}};
    std::vector<ToolWaypoint> list;
    int number = 1;
    // The demo flight starts and ends at a field of its own: without one there
    // the flight would never be seen to land.
    const Aerodrome home = FlightPlan::demo().aerodrome;
    if (box.contains(home.latitude, home.longitude)) {
        ToolWaypoint w;
        w.identifier = code("XX", 0);
        w.name = std::string("Synthetic home field") + kNotForNavigation;
        w.type = 1;
        w.weight = static_cast<int>(home.runwayLength / kMetresPerFoot / 100);
        w.country = "Synthetica";
        w.elevationFeet = home.elevation / kMetresPerFoot;
        w.latitude = home.latitude;
        w.longitude = home.longitude;
        const int heading = static_cast<int>(std::lround(home.runwayHeading));
        w.runways.push_back({runwayDesignator(heading), static_cast<int>(home.runwayLength / kMetresPerFoot), 150, 1,
                             heading});
        w.frequencies.push_back({"TWR", "Synthetic tower", "118.500"});
        list.push_back(w);
    }
    for (const Field& f : fields) {
        ToolWaypoint w;
        w.identifier = code("XX", number);
        w.name = "Synthetic field " + std::to_string(number++) + kNotForNavigation;
        w.type = f.type;
        w.weight = f.lengthFeet / 100;
        w.country = "Synthetica";
        w.elevationFeet = 150.0 * number;
        place(w, box, f.east, f.north);
        if (f.lengthFeet > 0) {
            w.runways.push_back({runwayDesignator(f.heading), f.lengthFeet, 80, f.surface, f.heading});
            w.frequencies.push_back({"TWR", "Synthetic tower", "118.50" + std::to_string(number % 10)});
        }
        list.push_back(w);
    }
    return list;
}

std::vector<ToolWaypoint> SyntheticWaypoints::navigationPoints(const ToolBox& box)
{
    std::vector<ToolWaypoint> list;
    const int navaidTypes[] = {12, 14, 16, 11, 13, 10, 15};
    int number = 1;
    for (int type : navaidTypes) {
        ToolWaypoint w;
        w.identifier = code("XN", number);
        w.name = "Synthetic navaid " + std::to_string(number) + kNotForNavigation;
        w.type = type;
        w.weight = 20;
        w.country = "Synthetica";
        w.frequency = type == 11 || type == 13 ? std::to_string(300 + number * 20) : "11" + std::to_string(number) + ".30";
        w.channel = type == 11 ? "" : std::to_string(70 + number) + "X";
        place(w, box, 0.1 + 0.12 * number, 0.8 - 0.1 * number);
        list.push_back(w);
        ++number;
    }
    for (int i = 1; i <= 12; ++i) {
        ToolWaypoint w;
        w.identifier = i <= 8 ? code("RP", i) : code("FX", i);
        w.name = (i <= 8 ? "Reporting point " : "Fix ") + std::to_string(i) + kNotForNavigation;
        w.type = i <= 8 ? 2 : 8;
        w.country = "Synthetica";
        place(w, box, std::fmod(0.13 * i, 1.0), std::fmod(0.29 * i, 1.0));
        list.push_back(w);
    }
    return list;
}

std::vector<ToolWaypoint> SyntheticWaypoints::world(int count)
{
    std::vector<ToolWaypoint> list;
    list.reserve(static_cast<std::size_t>(count));
    // A golden-angle spiral over the sphere: every cell near the same density.
    const double golden = M_PI * (3 - std::sqrt(5.0));
    for (int i = 0; i < count; ++i) {
        ToolWaypoint w;
        w.identifier = "W" + std::to_string(i);
        w.type = 1 + i % 16;
        const double z = 1 - 2 * (i + 0.5) / count;
        w.latitude = std::asin(z) * 180 / M_PI;
        w.longitude = std::remainder(golden * i * 180 / M_PI, 360.0);
        list.push_back(w);
    }
    return list;
}
