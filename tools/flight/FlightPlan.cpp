#include "tools/flight/FlightPlan.h"

#include <algorithm>

namespace {

// Take-off to the south-west, over the sea to the south, east almost to Sanremo's
// longitude, back west along the coast and onto the final approach from the
// south-west.
const std::vector<FlightPlan::Offset> kLoop = {
    {-15.5, -9.3},  // south of Cap d'Antibes
    {-15.3, 49.0},  // south of Sanremo
    {-4.2, 49.0},   // off Sanremo
    {-6.4, 6.8},    // off Cap Ferrat
};

}  // namespace

FlightPlan FlightPlan::demo()
{
    FlightPlan plan;
    plan.aerodrome = {"Nice Cote d'Azur", 43.6532, 7.2060, 4, 44, 2960};
    plan.circuit = kLoop;
    const Surface coast = RampSurface(150, 7.0, 43.65, 0, 4800);
    const Surface massif = GaussianSurface(0, {{7.72, 43.75, 1300, 0.05}});
    plan.terrain = [coast, massif](double lon, double lat) { return std::max(150.0, coast(lon, lat)) + massif(lon, lat); };
    return plan;
}

FlightPlan FlightPlan::synthetic()
{
    FlightPlan plan;
    plan.terrain = GaussianSurface(300, {{7.45, 45.95, 1200, 0.06}, {7.9, 46.05, 900, 0.08}, {6.95, 45.9, 600, 0.04}});
    const double latitude = 46.05, longitude = 7.2;
    plan.aerodrome = {"Valbrune (invented)", latitude, longitude, plan.terrain(longitude, latitude), 44, 1800};
    plan.circuit = kLoop;
    return plan;
}
