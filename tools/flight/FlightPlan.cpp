#include "tools/flight/FlightPlan.h"

#include <algorithm>
#include <cmath>

#include "tools/map_package/ReliefSurface.h"

namespace {

// The demo packages' region, whose relief the map package tool draws.
const GeoBox kDemoRegion{7.0, 43.5, 8.0, 44.0};

// Take-off to the south-west, over the sea to the south, east almost to Sanremo's
// longitude, back west along the coast and onto the final approach from the
// south-west.
const std::vector<FlightPlan::Offset> kLoop = {
    {-15.5, -9.3},  // south of Cap d'Antibes
    {-15.3, 49.0},  // south of Sanremo
    {-4.2, 49.0},   // off Sanremo
    {-6.4, 6.8},    // off Cap Ferrat
};

// The aerodrome's level: the highest ground of the strip around the runway
// (500 m beyond each end, 400 m to each side, the apron within), so that the
// aircraft never rolls below the ground.
double aerodromeLevel(const Surface& ground, double latitude, double longitude, double heading, double length)
{
    constexpr double kMetresPerDegree = 6371000 * M_PI / 180;
    const double c = std::cos(heading * M_PI / 180), s = std::sin(heading * M_PI / 180);
    double highest = -1e9;
    for (double along = -500; along <= length + 500; along += 50) {
        for (double across = -400; across <= 400; across += 50) {
            const double north = along * c - across * s, east = along * s + across * c;
            highest = std::max(highest, ground(longitude + east / (kMetresPerDegree * std::cos(latitude * M_PI / 180)),
                                               latitude + north / kMetresPerDegree));
        }
    }
    return highest;
}

Aerodrome aerodromeOn(const Surface& ground, std::string name, std::string identifier, double latitude,
                      double longitude)
{
    constexpr double kHeading = 44, kLength = 2960;
    return {std::move(name),       std::move(identifier),
            latitude,              longitude,
            aerodromeLevel(ground, latitude, longitude, kHeading, kLength),
            kHeading,              kLength};
}

}  // namespace

FlightPlan FlightPlan::demo()
{
    FlightPlan plan;
    const ReliefSurface relief(kDemoRegion);
    plan.terrain = [relief](double lon, double lat) { return relief.height(lon, lat); };
    // The aerodrome stands on the demo ground, not at its real elevation.
    plan.aerodrome = aerodromeOn(plan.terrain, "Nice Cote d'Azur", "LFMN", 43.6532, 7.2060);
    plan.circuit = kLoop;
    return plan;
}

FlightPlan FlightPlan::synthetic()
{
    FlightPlan plan;
    plan.terrain = GaussianSurface(300, {{7.45, 45.95, 1200, 0.06}, {7.9, 46.05, 900, 0.08}, {6.95, 45.9, 600, 0.04}});
    plan.aerodrome = aerodromeOn(plan.terrain, "Valbrune (invented)", "XVAL", 46.05, 7.2);
    plan.circuit = kLoop;
    return plan;
}

std::pair<double, double> FlightPlan::positionOf(const Offset& offset) const
{
    constexpr double kMetresPerDegree = 6371000 * M_PI / 180;
    return {aerodrome.latitude + offset.north * 1000 / kMetresPerDegree,
            aerodrome.longitude + offset.east * 1000 / (kMetresPerDegree * std::cos(aerodrome.latitude * M_PI / 180))};
}
