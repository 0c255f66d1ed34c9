#pragma once

#include "tools/map_package/MapFeatures.h"

// Whether a point is land: inside an odd number of the land rings.
class LandMask {
public:
    explicit LandMask(const MapFeatures& features) : features_(features) {}
    bool isLand(double lon, double lat) const;

private:
    const MapFeatures& features_;
};
