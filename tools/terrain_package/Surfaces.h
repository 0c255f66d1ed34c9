#pragma once

#include <functional>
#include <vector>

// Analytic ground surfaces: heights in metres at any longitude and latitude,
// so that a test can compute what a package must answer anywhere.
using Surface = std::function<double(double longitude, double latitude)>;

// base + a * (longitude - lon0) + b * (latitude - lat0); bilinear sampling reproduces it exactly.
Surface RampSurface(double base, double lon0, double lat0, double a, double b);
// base plus a cone of the given height falling to nothing at radius degrees.
Surface ConeSurface(double base, double lon0, double lat0, double height, double radius);
// base plus bumps of height h and width sigma degrees at each centre.
struct Bump {
    double lon;
    double lat;
    double height;
    double sigma;
};
Surface GaussianSurface(double base, std::vector<Bump> bumps);

// The heights of a k x k grid covering a cell (west, south, east, north) edge to
// edge, row after row from the south; its step into *step.
std::vector<double> SampleCell(const Surface& surface, const double bounds[4], int k, double* step);
