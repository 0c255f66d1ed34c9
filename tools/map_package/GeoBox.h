#pragma once

// A box of longitudes and latitudes in degrees, west and south edges first.
struct GeoBox {
    double west = 0;
    double south = 0;
    double east = 0;
    double north = 0;

    // Edges included: a line along an edge still meets the box.
    bool intersects(const GeoBox& other) const
    {
        return west <= other.east && other.west <= east && south <= other.north && other.south <= north;
    }
    bool contains(double lon, double lat) const { return lon >= west && lon <= east && lat >= south && lat <= north; }
};
