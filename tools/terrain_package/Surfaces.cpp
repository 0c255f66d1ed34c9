/*
 * Builds each height function as a closure that holds copies of its parameters, so it stays usable
 * after the builder returns, and samples such a function on a regular grid.
 */
#include "tools/terrain_package/Surfaces.h"

#include <cmath>

Surface RampSurface(double base, double lon0, double lat0, double a, double b)
{
    return [=](double lon, double lat) { return base + a * (lon - lon0) + b * (lat - lat0); };
}

Surface ConeSurface(double base, double lon0, double lat0, double height, double radius)
{
    return [=](double lon, double lat) {
        double r = std::hypot(lon - lon0, lat - lat0);
        // Distance is in degrees on both axes: with height 1500 and radius 0.05, a point 0.025
        // away gets base + 750.
        return base + (r < radius ? height * (1.0 - r / radius) : 0.0);
    };
}

Surface GaussianSurface(double base, std::vector<Bump> bumps)
{
    return [=](double lon, double lat) {
        double h = base;
        for (const Bump& b : bumps) {
            double r2 = (lon - b.lon) * (lon - b.lon) + (lat - b.lat) * (lat - b.lat);
            h += b.height * std::exp(-r2 / (2.0 * b.sigma * b.sigma));
        }
        return h;
    };
}

// k must be at least 2, as the step divides by k - 1. The step comes from the width alone, so the
// rows end on the north edge only for a square cell.
std::vector<double> SampleCell(const Surface& surface, const double bounds[4], int k, double* step)
{
    *step = (bounds[2] - bounds[0]) / (k - 1);
    std::vector<double> metres;
    for (int j = 0; j < k; ++j) {
        for (int i = 0; i < k; ++i)
            metres.push_back(surface(bounds[0] + i * *step, bounds[1] + j * *step));
    }
    return metres;
}
