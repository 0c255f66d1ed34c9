/*
 * Sets up a tile's local axes and origin, and converts positions and normals between that frame,
 * the earth-centred one and the axes at nearby points. Set must run first, since the conversions
 * read the axes, origin and centre it stores. Work is done in double and narrowed to float only
 * once values are relative to the tile.
 */
#include "terrain_engine/geometry/TileFrame.h"

#include <cmath>

#include "terrain_engine/geometry/SphereGeometry.h"

namespace {

// The rows are perpendicular unit vectors, so the transpose is also the inverse; Apply relies on
// this for the way back. At longitude 0, latitude 0 they are east (0, 1, 0), north (0, 0, 1) and
// up (1, 0, 0).
void AxesFrom(double cosLon, double sinLon, double cosLat, double sinLat, double axes[3][3])
{
    const double rows[3][3] = {{-sinLon, cosLon, 0},
                               {-cosLon * sinLat, -sinLon * sinLat, cosLat},
                               {cosLon * cosLat, sinLon * cosLat, sinLat}};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            axes[r][c] = rows[r][c];
    }
}

// out = a x v (transposed: a^T x v).
void Apply(const double a[3][3], const double v[3], bool transposed, double out[3])
{
    // out must not be the same array as v, which is still read after the first element is written.
    for (int r = 0; r < 3; ++r)
        out[r] = transposed ? a[0][r] * v[0] + a[1][r] * v[1] + a[2][r] * v[2]
                            : a[r][0] * v[0] + a[r][1] * v[1] + a[r][2] * v[2];
}

}  // namespace

void LocalAxes(double longitude, double latitude, double axes[3][3])
{
    double lon = longitude * kDegreesToRadians;
    double lat = latitude * kDegreesToRadians;
    AxesFrom(std::cos(lon), std::sin(lon), std::cos(lat), std::sin(lat), axes);
}

// Each step uses the one before: centre, radians, sines and cosines, axes, origin. Bounds 6, 46,
// 8, 48 give the centre (7, 47) and half extents of 1. The centre is a plain mean, so a tile
// across the 180th meridian needs bounds such as 179 and 181.
void TileFrame::Set(const double bounds[4], double baseHeight)
{
    centreLon = (bounds[0] + bounds[2]) / 2;
    centreLat = (bounds[1] + bounds[3]) / 2;
    centreLonRad = centreLon * kDegreesToRadians;
    centreLatRad = centreLat * kDegreesToRadians;
    cosCentreLon = std::cos(centreLonRad);
    sinCentreLon = std::sin(centreLonRad);
    cosCentreLat = std::cos(centreLatRad);
    sinCentreLat = std::sin(centreLatRad);
    AxesFrom(cosCentreLon, sinCentreLon, cosCentreLat, sinCentreLat, axes);
    for (int c = 0; c < 3; ++c)
        origin[c] = (kEarthRadius + baseHeight) * axes[2][c];
    halfLonExtent = static_cast<float>((bounds[2] - bounds[0]) * 0.5);
    halfLatExtent = static_cast<float>((bounds[3] - bounds[1]) * 0.5);
}

// The caller supplies sines and cosines, so a grid can reuse them along rows and columns. The
// tile's centre at radius kEarthRadius + baseHeight gives (0, 0, 0), and 100 m more gives (0, 0,
// 100).
void TileFrame::GeoToTile(double cosLon, double sinLon, double cosLat, double sinLat, double radius,
                          float out[3]) const
{
    const double p[3] = {radius * cosLat * cosLon - origin[0], radius * cosLat * sinLon - origin[1],
                         radius * sinLat - origin[2]};
    double r[3];
    Apply(axes, p, false, r);
    for (int c = 0; c < 3; ++c)
        out[c] = static_cast<float>(r[c]);
}

// A direction has no position, so the origin is not subtracted; the tile's centre gives (0, 0, 1).
void TileFrame::RadialToTile(double cosLon, double sinLon, double cosLat, double sinLat, float out[3]) const
{
    const double u[3] = {cosLat * cosLon, cosLat * sinLon, sinLat};
    double r[3];
    Apply(axes, u, false, r);
    for (int c = 0; c < 3; ++c)
        out[c] = static_cast<float>(r[c]);
}

// Goes through the earth-centred axes: out of the local ones by the transpose, then into the
// frame. With zero offsets the normal is unchanged. For a centre on the equator and dLon = 90, up
// (0, 0, 1) becomes the frame's east (1, 0, 0).
void TileFrame::LocalToTile(const float in[3], double dLon, double dLat, float out[3]) const
{
    double local[3][3];
    LocalAxes(centreLon + dLon, centreLat + dLat, local);
    const double n[3] = {in[0], in[1], in[2]};
    double earth[3], r[3];
    Apply(local, n, true, earth);
    Apply(axes, earth, false, r);
    for (int c = 0; c < 3; ++c)
        out[c] = static_cast<float>(r[c]);
}

// The same two steps with the matrices exchanged, which undoes LocalToTile for equal offsets, up
// to rounding.
void TileFrame::TileToLocal(const float in[3], double dLon, double dLat, float out[3]) const
{
    double local[3][3];
    LocalAxes(centreLon + dLon, centreLat + dLat, local);
    const double n[3] = {in[0], in[1], in[2]};
    double earth[3], r[3];
    Apply(axes, n, true, earth);
    Apply(local, earth, false, r);
    for (int c = 0; c < 3; ++c)
        out[c] = static_cast<float>(r[c]);
}
