#pragma once

#include <cstdint>
#include <vector>

#include "tools/map_package/GeoBox.h"

// An analytic terrain over the region (mountains rising towards the north,
// a lone massif in the east) and its shaded, height-tinted picture.
class ReliefSurface {
public:
    explicit ReliefSurface(const GeoBox& region) : region_(region) {}

    // Metres above the sea at a point.
    double height(double lon, double lat) const;
    // RGBA rows, the top row first, of the shaded relief over the box at
    // size x size pixels; opaque.
    std::vector<uint8_t> shade(const GeoBox& box, int size) const;

private:
    GeoBox region_;
};
