#pragma once

#include <string>
#include <vector>

// What a map tile shows besides the relief: land, coastlines, borders and
// places, in degrees (longitude, latitude).
struct GeoPoint {
    double lon;
    double lat;
};

using GeoLine = std::vector<GeoPoint>;

struct Place {
    std::string name;
    GeoPoint where;
    long population;
};

struct MapFeatures {
    // Closed rings; land is where an odd number of rings encloses a point.
    std::vector<GeoLine> land;
    std::vector<GeoLine> coastlines;
    std::vector<GeoLine> borders;
    std::vector<Place> places;
    // The attribution of the data, stored as the package's credit text.
    std::string credit;
};
