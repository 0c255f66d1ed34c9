#pragma once

#include "tools/map_package/GeoBox.h"
#include "tools/map_package/MapFeatures.h"

// Made-up features that need no downloaded data: an analytic coastline with
// land to the north, two borders and a handful of places laid out over the
// region, drawn out to the extent that the coarsest tiles cover.
class SyntheticFeatures {
public:
    static MapFeatures make(const GeoBox& region, const GeoBox& extent);
    // The latitude of the coastline at a longitude.
    static double coastLatitude(const GeoBox& region, double lon);
};
