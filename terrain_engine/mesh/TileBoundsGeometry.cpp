#include "terrain_engine/mesh/TileBoundsGeometry.h"

#include <cmath>

#include "terrain_engine/geometry/SphereGeometry.h"
#include "terrain_engine/geometry/TileProjection.h"
#include "terrain_engine/space/TileGrid.h"

namespace {

// The cap, a fan around the centre vertex, then the border, two triangles per step.
constexpr uint8_t kTriangleList[TileBoundsGeometry::kTriangles][3] = {
    {0, 2, 16},  {16, 2, 4},  {16, 4, 6},   {16, 6, 8},   {16, 8, 10},  {16, 10, 12}, {16, 12, 14}, {16, 14, 0},
    {0, 1, 2},   {1, 3, 2},   {2, 3, 4},    {3, 5, 4},    {4, 5, 6},    {5, 7, 6},    {6, 7, 8},    {7, 9, 8},
    {8, 9, 10},  {10, 9, 11}, {10, 11, 12}, {11, 13, 12}, {12, 13, 14}, {13, 15, 14}, {14, 15, 0},  {15, 1, 0},
};

void Normal(const TileFrame& frame, double lon, double lat, float out[3])
{
    double lonRad = lon * kDegreesToRadians;
    double latRad = lat * kDegreesToRadians;
    frame.RadialToTile(std::cos(lonRad), std::sin(lonRad), std::cos(latRad), std::sin(latRad), out);
}

}  // namespace

void TileBoundsGeometry::Reset()
{
    level = x = y = -1;
    ringCount = triangleCount = borderCount = 0;
    vertices.Clear();
    indices.Clear();
    buffers.Release();
    localNormals = buffersStale = false;
}

void TileBoundsGeometry::SetLocalFrame(const double bounds[4])
{
    frame.Set(bounds, 0.0);
    const double cornerLonLat[4][2] = {
        {bounds[0], bounds[1]}, {bounds[2], bounds[1]}, {bounds[2], bounds[3]}, {bounds[0], bounds[3]}};
    for (int i = 0; i < 4; ++i) {
        double lon = cornerLonLat[i][0] * kDegreesToRadians;
        double lat = cornerLonLat[i][1] * kDegreesToRadians;
        frame.GeoToTile(std::cos(lon), std::sin(lon), std::cos(lat), std::sin(lat), kEarthRadius, corners[i]);
    }
}

int BuildTileBounds(TileBoundsGeometry& g, int level, int x, int y, bool interleaved, bool localNormals,
                    BufferReleaseList* releaseList)
{
    g.Reset();
    g.buffers.releaseList = releaseList;
    double bounds[4];
    if (!TileBounds(level, x, y, bounds))
        return -1;
    g.level = level;
    g.x = x;
    g.y = y;
    g.localNormals = localNormals && level < 6;
    g.SetLocalFrame(bounds);
    const double west = bounds[0], south = bounds[1], east = bounds[2], north = bounds[3];
    const double mLon = 0.01 * (east - west);
    const double mLat = 0.01 * (north - south);
    const double cLon = g.frame.centreLon;
    const double cLat = g.frame.centreLat;
    const float depth = 25000.0f / static_cast<float>(1 << level);
    // Surface points on the cell's outline, each followed by its lower point
    // 1 % outside the cell; then the centre.
    const double points[TileBoundsGeometry::kVertices][2] = {
        {west, south},         {west - mLon, south - mLat}, {cLon, south},       {cLon, south - mLat},
        {east, south},         {east + mLon, south - mLat}, {east, cLat},        {east + mLon, cLat},
        {east, north},         {east + mLon, north + mLat}, {cLon, north},       {cLon, north + mLat},
        {west, north},         {west - mLon, north + mLat}, {west, cLat},        {west - mLon, cLat},
        {cLon, cLat},
    };
    g.vertices.Allocate(TileBoundsGeometry::kVertices, interleaved);
    for (int v = 0; v < TileBoundsGeometry::kVertices; ++v) {
        bool lower = v < TileBoundsGeometry::kRing && v % 2 == 1;
        double lon = points[v][0] * kDegreesToRadians;
        double lat = points[v][1] * kDegreesToRadians;
        double radius = kEarthRadius - (lower ? depth : 0.0f);
        g.frame.GeoToTile(std::cos(lon), std::sin(lon), std::cos(lat), std::sin(lat), radius,
                          g.vertices.At(v, VertexArray::kPosition));
        float* normal = g.vertices.At(v, VertexArray::kNormal);
        if (g.localNormals) {
            normal[0] = normal[1] = 0.0f;
            normal[2] = 1.0f;
        } else {
            Normal(g.frame, points[v][0], points[v][1], normal);
        }
        float* geo = g.vertices.At(v, VertexArray::kGeographic);
        geo[0] = static_cast<float>(points[v][0] - cLon);
        geo[1] = static_cast<float>(points[v][1] - cLat);
        geo[2] = lower ? -depth : 0.0f;
    }
    // The centre lies at the frame's origin by construction; no rounding residue.
    float* centre = g.vertices.At(16, VertexArray::kPosition);
    centre[0] = centre[1] = centre[2] = 0.0f;
    g.indices.Allocate(TileBoundsGeometry::kTriangles, TileBoundsGeometry::kVertices, 0);
    for (int t = 0; t < TileBoundsGeometry::kTriangles; ++t)
        g.indices.PutTriangle(t, kTriangleList[t][0], kTriangleList[t][1], kTriangleList[t][2]);
    g.ringCount = TileBoundsGeometry::kRing;
    g.triangleCount = TileBoundsGeometry::kTriangles;
    g.borderCount = TileBoundsGeometry::kBorderTriangles;
    g.buffersStale = true;
    return 0;
}

void TileBoundsGeometry::SetNormalMode(bool local)
{
    if (!IsBuilt() || local == localNormals)
        return;
    for (int v = 0; v < vertices.Count(); ++v) {
        float* normal = vertices.At(v, VertexArray::kNormal);
        if (local) {
            normal[0] = normal[1] = 0.0f;
            normal[2] = 1.0f;
        } else {
            const float* geo = vertices.At(v, VertexArray::kGeographic);
            Normal(frame, frame.centreLon + geo[0], frame.centreLat + geo[1], normal);
        }
    }
    localNormals = local;
    buffersStale = true;
}

void TileBoundsGeometry::FillDrawRecord(const TileCamera& camera, szrMeshDraw* draw, float localModelView[16],
                                        double sideCos, double sideSin)
{
    *draw = szrMeshDraw{};
    draw->interleaved = vertices.Interleaved();
    draw->localNormals = localNormals;
    draw->vertexCount = vertices.Count();
    draw->positions = vertices.GroupStart(VertexArray::kPosition);
    draw->normals = vertices.GroupStart(VertexArray::kNormal);
    draw->geographic = vertices.GroupStart(VertexArray::kGeographic);
    draw->triangleCount = triangleCount;
    draw->skirtCount = borderCount;
    draw->indices8 = indices.Bytes();
    TileModelView(camera, frame, sideCos, sideSin, localModelView);
    if (buffersStale) {
        buffers.Release();
        buffersStale = false;
    }
    draw->vertexBufferId = &buffers.vertexBufferId;
    draw->indexBufferId = &buffers.indexBufferId;
}

bool TileBoundsGeometry::IsBoxVisible(const float projection[16], const float modelView[16]) const
{
    return AreCornersVisible(projection, modelView, corners, 4);
}

bool TileBoundsGeometry::IsRectVisible(const float projection[16], const float modelView[16]) const
{
    return IsFlatRectVisible(projection, modelView, frame.halfLonExtent, frame.halfLatExtent);
}
