#pragma once

// The local frame of a tile: east, north and up axes at the centre of its cell,
// with its origin on the sphere (or baseHeight above it) under the centre.
// Positions in the frame are metres; the earth-centred frame has x towards
// longitude 0 on the equator and z towards the north pole.
struct TileFrame {
    double centreLon = 0;  // degrees
    double centreLat = 0;
    double centreLonRad = 0;
    double cosCentreLon = 1;
    double sinCentreLon = 0;
    double centreLatRad = 0;
    double cosCentreLat = 1;
    double sinCentreLat = 0;
    double axes[3][3] = {};  // rows: east, north, up
    double origin[3] = {};
    float halfLonExtent = 0;
    float halfLatExtent = 0;

    // bounds: west, south, east, north (degrees).
    void Set(const double bounds[4], double baseHeight);

    // radius x unit(lon, lat) in the frame.
    void GeoToTile(double cosLon, double sinLon, double cosLat, double sinLat, double radius, float out[3]) const;
    // The sphere's normal at (lon, lat) in the frame's axes.
    void RadialToTile(double cosLon, double sinLon, double cosLat, double sinLat, float out[3]) const;
    // A normal given in the east, north, up axes at the centre plus (dLon, dLat)
    // degrees, turned into the frame's axes, and back.
    void LocalToTile(const float in[3], double dLon, double dLat, float out[3]) const;
    void TileToLocal(const float in[3], double dLon, double dLat, float out[3]) const;
};

// East, north and up at a point (degrees), earth-centred, as rows.
void LocalAxes(double longitude, double latitude, double axes[3][3]);
