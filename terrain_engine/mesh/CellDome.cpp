/*
 * Builds a coarse curved mesh for one cell from its bounds alone, with no elevation data. A table
 * of 17 longitude and latitude points is turned vertex by vertex into a frame position, a normal
 * and an offset from the frame's centre, and a constant triangle table joins them. The two tables
 * share one numbering: even numbers up to 14 lie on the outline, the odd number after each is its
 * lowered partner, and 16 is the centre, so changing the order of either means changing both.
 */
#include "terrain_engine/mesh/CellDome.h"

#include <cmath>

#include "terrain_engine/geometry/SphereGeometry.h"

namespace {

// The cap, a fan around the centre vertex, then the border, two triangles per step.
constexpr uint8_t kTriangleList[CellDome::kTriangles][3] = {
    {0, 2, 16},  {16, 2, 4},  {16, 4, 6},   {16, 6, 8},   {16, 8, 10},  {16, 10, 12}, {16, 12, 14}, {16, 14, 0},
    {0, 1, 2},   {1, 3, 2},   {2, 3, 4},    {3, 5, 4},    {4, 5, 6},    {5, 7, 6},    {6, 7, 8},    {7, 9, 8},
    {8, 9, 10},  {10, 9, 11}, {10, 11, 12}, {11, 13, 12}, {12, 13, 14}, {13, 15, 14}, {14, 15, 0},  {15, 1, 0},
};

}  // namespace

void BuildCellDome(const TileFrame& frame, const double bounds[4], int level, bool localNormals, bool interleaved,
                   VertexArray& vertices, TriangleIndices& indices)
{
    const double west = bounds[0], south = bounds[1], east = bounds[2], north = bounds[3];
    const double mLon = 0.01 * (east - west);
    const double mLat = 0.01 * (north - south);
    const double cLon = frame.centreLon;
    const double cLat = frame.centreLat;
    // Halves with each level, from 25000 m at level 0 to about 48.8 m at level 9; the shift needs
    // a level from 0 to 30.
    const float depth = 25000.0f / static_cast<float>(1 << level);
    const double points[CellDome::kVertices][2] = {
        {west, south}, {west - mLon, south - mLat}, {cLon, south}, {cLon, south - mLat},
        {east, south}, {east + mLon, south - mLat}, {east, cLat},  {east + mLon, cLat},
        {east, north}, {east + mLon, north + mLat}, {cLon, north}, {cLon, north + mLat},
        {west, north}, {west - mLon, north + mLat}, {west, cLat},  {west - mLon, cLat},
        {cLon, cLat},
    };
    vertices.Allocate(CellDome::kVertices, interleaved);
    for (int v = 0; v < CellDome::kVertices; ++v) {
        const bool lower = v < 16 && v % 2 == 1;
        const double lon = points[v][0] * kDegreesToRadians;
        const double lat = points[v][1] * kDegreesToRadians;
        const double cosLon = std::cos(lon), sinLon = std::sin(lon), cosLat = std::cos(lat), sinLat = std::sin(lat);
        frame.GeoToTile(cosLon, sinLon, cosLat, sinLat, kEarthRadius - (lower ? depth : 0.0f),
                        vertices.At(v, VertexArray::kPosition));
        float* normal = vertices.At(v, VertexArray::kNormal);
        if (localNormals) {
            normal[0] = normal[1] = 0.0f;
            normal[2] = 1.0f;
        } else {
            frame.RadialToTile(cosLon, sinLon, cosLat, sinLat, normal);
        }
        float* geo = vertices.At(v, VertexArray::kGeographic);
        // Subtracted in double and narrowed afterwards, so the small offsets keep digits that
        // whole degrees would lose in a float.
        geo[0] = static_cast<float>(points[v][0] - cLon);
        geo[1] = static_cast<float>(points[v][1] - cLat);
        geo[2] = lower ? -depth : 0.0f;
    }
    indices.Allocate(CellDome::kTriangles, CellDome::kVertices, 0);
    for (int t = 0; t < CellDome::kTriangles; ++t)
        indices.PutTriangle(t, kTriangleList[t][0], kTriangleList[t][1], kTriangleList[t][2]);
}
