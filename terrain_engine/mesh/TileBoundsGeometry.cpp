/*
 * Makes and keeps the placeholder geometry of a tile: frame, four corner points at sea-level
 * radius, and a dome with its border. BuildTileBounds resets the object, sets the frame and
 * corners, then lets BuildCellDome fill the vertex and index arrays. Later changes of normal mode
 * rewrite the normals in place and raise buffersStale, which FillDrawRecord hands to FillMeshDraw.
 * The visibility tests read the corners or the frame's half extents, which Reset leaves alone, so
 * IsBuilt tells whether they belong to a tile.
 */
#include "terrain_engine/mesh/TileBoundsGeometry.h"

#include <cmath>

#include "terrain_engine/geometry/SphereGeometry.h"
#include "terrain_engine/geometry/TileProjection.h"
#include "terrain_engine/mesh/CellDome.h"
#include "terrain_engine/space/TileGrid.h"

namespace {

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
    // Set after Reset, so that the Release inside Reset still ran with the former tile's list.
    g.buffers.releaseList = releaseList;
    double bounds[4];
    if (!TileBounds(level, x, y, bounds))
        return -1;
    g.level = level;
    g.x = x;
    g.y = y;
    g.localNormals = localNormals && level < 6;
    g.SetLocalFrame(bounds);
    // Needs the frame from SetLocalFrame and the normal mode decided above: a request for local
    // normals at level 6 has already become false here.
    BuildCellDome(g.frame, bounds, level, g.localNormals, interleaved, g.vertices, g.indices);
    g.ringCount = TileBoundsGeometry::kRing;
    g.triangleCount = CellDome::kTriangles;
    g.borderCount = CellDome::kBorderTriangles;
    g.buffersStale = true;
    return 0;
}

void TileBoundsGeometry::SetNormalMode(bool local)
{
    if (!IsBuilt() || local == localNormals)
        return;
    // No old normal is read in either direction. Up is constant in a local frame, and the
    // tile-frame normal follows from longitude and latitude alone, so repeated switches add no
    // rounding error.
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
    FillMeshDraw(vertices, indices, localNormals, triangleCount, borderCount, buffers, buffersStale, draw);
    TileModelView(camera, frame, sideCos, sideSin, localModelView);
}

bool TileBoundsGeometry::IsBoxVisible(const float projection[16], const float modelView[16]) const
{
    return AreCornersVisible(projection, modelView, corners, 4);
}

bool TileBoundsGeometry::IsRectVisible(const float projection[16], const float modelView[16]) const
{
    return IsFlatRectVisible(projection, modelView, frame.halfLonExtent, frame.halfLatExtent);
}
