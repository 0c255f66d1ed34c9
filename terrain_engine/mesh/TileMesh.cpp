/*
 * Turns grid heights into a tile's drawable surface, and answers height, visibility and draw
 * requests on it. On the main path ApplyGridHeights has SampleGridHeights resolve the pending
 * gridPositions, places the vertices through the frame, then calls ComputeInteriorNormals and
 * FinishNormals. The frame, the indices and the counts must be in place before that. Emptying
 * gridPositions marks the heights as applied and unlocks the normal conversions. Skirt triangles
 * sit at the end of the index array, so loops over the terrain stop at triangleCount - skirtCount.
 */
#include "terrain_engine/mesh/TileMesh.h"

#include <algorithm>
#include <cmath>

#include "terrain_engine/elevation/ElevationGrid.h"
#include "terrain_engine/geometry/SphereGeometry.h"
#include "terrain_engine/geometry/TileProjection.h"
#include "terrain_engine/space/TileGrid.h"

void TileMesh::Reset()
{
    // -1 stands for unset; IsValid needs both source and level to differ from it.
    source = level = x = y = -1;
    dataLevel = dataX = dataY = -1;
    parentLevel = parentX = parentY = -1;
    resolution = 0;
    needsGrid = usesParent = flat = false;
    gridOriginLon = gridOriginLat = gridStepLon = gridStepLat = 0;
    eastCount = southCount = northCount = westCount = 0;
    baseHeight = maxHeightInt = 0;
    minHeight = midHeight = maxHeight = 0;
    std::fill(&boxCorners[0][0], &boxCorners[0][0] + 24, 0.0f);
    frame = TileFrame{};
    borderCount = triangleCount = skirtCount = 0;
    gridPositions = {};
    vertices.Clear();
    indices.Clear();
    wantLocalNormals = wantTileNormals = tileNormals = localNormals = buffersStale = interleaveWhenBuilt = false;
    buffers.Release();
}

void TileMesh::UseParentMesh(int parentTileLevel, int parentTileX, int parentTileY)
{
    // A parent can be noted only on an untouched mesh; on one with a source, pending grid, parent
    // or vertices the call does nothing.
    if (source != -1 || needsGrid || usesParent || vertices.Count() != 0)
        return;
    parentLevel = parentTileLevel;
    parentX = parentTileX;
    parentY = parentTileY;
    usesParent = true;
}

void TileMesh::DropParentMesh()
{
    if (source != -1 || needsGrid || !usesParent || vertices.Count() != 0)
        return;
    parentLevel = parentX = parentY = -1;
    usesParent = false;
    // Without the parent the tile becomes a flat one that has no vertices yet, and NormalsLocked
    // holds its normals until it gets some.
    flat = true;
}

bool TileMesh::SetLocalFrame()
{
    double bounds[4];
    // Level, x, y and the base, minimum and maximum heights must be set before, as frame and box
    // are derived from them. A tile outside the grid leaves both as they were.
    if (!TileBounds(level, x, y, bounds))
        return false;
    frame.Set(bounds, baseHeight);
    const double rMin = kEarthRadius + minHeight;
    const double rMax = kEarthRadius + maxHeight;
    const double corners[4][2] = {{bounds[0], bounds[1]}, {bounds[2], bounds[1]}, {bounds[2], bounds[3]},
                                  {bounds[0], bounds[3]}};
    for (int i = 0; i < 4; ++i) {
        double lon = corners[i][0] * kDegreesToRadians;
        double lat = corners[i][1] * kDegreesToRadians;
        frame.GeoToTile(std::cos(lon), std::sin(lon), std::cos(lat), std::sin(lat), rMin, boxCorners[i]);
        frame.GeoToTile(std::cos(lon), std::sin(lon), std::cos(lat), std::sin(lat), rMax, boxCorners[i + 4]);
    }
    return true;
}

int TileMesh::AddSideStrip(int firstTriangle, int firstPair, int pairs, int closingPair)
{
    int t = firstTriangle;
    // With firstPair 4, pairs 2 and closingPair 0 the loop writes (4, 5, 7), (7, 6, 4), (6, 7, 9)
    // and (9, 8, 6). The closing quad then joins 8 and 9 to 0 and 1, and 6 is returned. The
    // closing pair is passed separately because the last side of a border wraps round to a pair
    // that does not follow in number.
    for (int k = 0; k < pairs; ++k) {
        auto a = static_cast<uint32_t>(firstPair + 2 * k);
        indices.PutTriangle(t++, a, a + 1, a + 3);
        indices.PutTriangle(t++, a + 3, a + 2, a);
    }
    auto last = static_cast<uint32_t>(firstPair + 2 * pairs);
    auto c = static_cast<uint32_t>(closingPair);
    indices.PutTriangle(t++, last, last + 1, c + 1);
    indices.PutTriangle(t++, c + 1, c, last);
    return 2 * pairs + 2;
}

bool TileMesh::NormalsLocked(bool toLocal) const
{
    // A conversion is refused when the normals are already in that frame, or when there is nothing
    // final to convert: grid heights still pending, a parent not yet clipped, or a flat mesh
    // without vertices.
    return (toLocal ? localNormals : tileNormals) || (needsGrid && !gridPositions.empty())
           || (usesParent && source == -1) || (flat && vertices.Empty());
}

void TileMesh::ToTileNormals()
{
    if (NormalsLocked(false))
        return;
    wantLocalNormals = wantTileNormals = false;
    tileNormals = true;
    localNormals = false;
    for (int v = 0; v < vertices.Count(); ++v) {
        float* normal = vertices.At(v, VertexArray::kNormal);
        const float* geo = vertices.At(v, VertexArray::kGeographic);
        // On a flat mesh the normal is the sphere's radial direction, so it is computed afresh
        // from the position; a terrain normal has to be rotated out of its vertex's local frame.
        if (flat) {
            double lon = (frame.centreLon + geo[0]) * kDegreesToRadians;
            double lat = (frame.centreLat + geo[1]) * kDegreesToRadians;
            frame.RadialToTile(std::cos(lon), std::sin(lon), std::cos(lat), std::sin(lat), normal);
        } else {
            // Copied because the same three floats receive the result.
            const float n[3] = {normal[0], normal[1], normal[2]};
            frame.LocalToTile(n, geo[0], geo[1], normal);
        }
    }
}

void TileMesh::ToLocalNormals()
{
    if (NormalsLocked(true))
        return;
    wantLocalNormals = wantTileNormals = false;
    localNormals = true;
    tileNormals = false;
    for (int v = 0; v < vertices.Count(); ++v) {
        float* normal = vertices.At(v, VertexArray::kNormal);
        if (flat) {
            normal[0] = normal[1] = 0.0f;
            normal[2] = 1.0f;
        } else {
            const float* geo = vertices.At(v, VertexArray::kGeographic);
            const float n[3] = {normal[0], normal[1], normal[2]};
            frame.TileToLocal(n, geo[0], geo[1], normal);
        }
    }
}

void TileMesh::SetNormalMode(bool local)
{
    if (local ? localNormals : tileNormals)
        return;
    if (local)
        ToLocalNormals();
    else
        ToTileNormals();
    buffersStale = true;
}

bool TileMesh::HeightAt(double lon, double lat, float* height) const
{
    if (!height)
        return false;
    // Geographic groups hold offsets from the tile centre, so the point is brought to the same
    // form; subtracting in double keeps the precision that whole degrees would cost in float.
    const auto dx = static_cast<float>(lon - frame.centreLon);
    const auto dy = static_cast<float>(lat - frame.centreLat);
    for (int t = 0; t < triangleCount - skirtCount; ++t) {
        const float* p[3];
        for (int k = 0; k < 3; ++k)
            p[k] = vertices.At(static_cast<int>(indices.At(3 * static_cast<size_t>(t) + k)),
                               VertexArray::kGeographic);
        // A cheap box test that spares most triangles the polygon test. Points on the box edge
        // pass on.
        if (dx < std::min({p[0][0], p[1][0], p[2][0]}) || dx > std::max({p[0][0], p[1][0], p[2][0]})
            || dy < std::min({p[0][1], p[1][1], p[2][1]}) || dy > std::max({p[0][1], p[1][1], p[2][1]}))
            continue;
        // The first corner is repeated to close the ring, hence four points for a triangle.
        const float ring[8] = {p[0][0], p[0][1], p[1][0], p[1][1], p[2][0], p[2][1], p[0][0], p[0][1]};
        if (!PointInPolygon(dx, dy, 4, ring, 2))
            continue;
        *height = PlaneInterpolate(p[0][0], p[0][1], p[0][2], p[1][0], p[1][1], p[1][2], p[2][0], p[2][1], p[2][2],
                                   dx, dy);
        // The first triangle that holds the point decides; when none does, the caller's height is
        // left unwritten.
        return true;
    }
    return false;
}

bool TileMesh::IsBoxVisible(const float projection[16], const float modelView[16]) const
{
    return AreCornersVisible(projection, modelView, boxCorners, 8);
}

bool TileMesh::IsRectVisible(const float projection[16], const float modelView[16]) const
{
    return IsFlatRectVisible(projection, modelView, frame.halfLonExtent, frame.halfLatExtent);
}

void TileMesh::FillDrawRecord(const TileCamera& camera, szrMeshDraw* draw, float localModelView[16], double sideCos,
                              double sideSin)
{
    FillMeshDraw(vertices, indices, localNormals, triangleCount, skirtCount, buffers, buffersStale, draw);
    draw->flat = flat;
    TileModelView(camera, frame, sideCos, sideSin, localModelView);
}

bool TileMesh::SampleGridHeights(const ElevationGrid& grid, int borderVertices, int interiorVertices,
                                 std::vector<float>& out, float skirtDepth) const
{
    // Whole cells from the grid's origin to the mesh's own grid origin, rounded to drop division
    // residue: origins 10.0 and 9.0 with a step of 0.25 give 4.
    const double g = std::round((gridOriginLon - grid.originLon) / grid.lonStep);
    const double h = std::round((gridOriginLat - grid.originLat) / grid.latStep);
    // A zero step gives infinity or NaN and ends here. The limit of 2^20 cells also keeps the
    // integer casts below, and the product with 1024, well in range.
    if (!std::isfinite(g) || !std::isfinite(h) || std::fabs(g) > (1 << 20) || std::fabs(h) > (1 << 20))
        return false;
    const int total = borderVertices + interiorVertices;
    out.assign(3 * static_cast<size_t>(total), 0.0f);
    const bool samples = grid.HasSamples() && grid.width >= 2 && grid.height >= 2;
    // Border positions are clamped to the grid, with fractions.
    auto axis = [](int64_t u, int count, int* cell, float* fraction) {
        // The cell stops at count - 2 so that its right or lower neighbour can still be read. With
        // count 5, u = 2560 gives cell 2 and fraction 0.5, while u = 4096 or more gives cell 3 and
        // fraction 1.
        if (u < 0) {
            *cell = 0;
            *fraction = 0.0f;
        } else if (u >= static_cast<int64_t>(count - 1) * 1024) {
            *cell = count - 2;
            *fraction = 1.0f;
        } else {
            *cell = static_cast<int>(u / 1024);
            *fraction = static_cast<float>(u % 1024) / 1024.0f;
        }
    };
    for (int i = 0; i < total; ++i) {
        const int64_t px = gridPositions[2 * static_cast<size_t>(i)];
        const int64_t py = gridPositions[2 * static_cast<size_t>(i) + 1];
        float* o = &out[3 * static_cast<size_t>(i)];
        // Border vertices come in pairs, so an odd index is the skirt vertex under the one before
        // it.
        const bool skirt = i < borderVertices && i % 2 == 1;
        // Interior positions are whole columns and rows, unlike border positions, which count in
        // 1/1024 of a cell. They are not clamped: one outside the grid fails the whole call.
        if (i >= borderVertices) {
            const int64_t column = static_cast<int64_t>(g) + px;
            const int64_t row = static_cast<int64_t>(h) + py;
            o[0] = static_cast<float>(column);
            o[1] = static_cast<float>(row);
            // With no samples to read, the height stays at the 0 set by assign and no range check
            // is needed.
            if (!samples)
                continue;
            if (column < 0 || column >= grid.width || row < 0 || row >= grid.height)
                return false;
            o[2] = grid.At(static_cast<int>(column), static_cast<int>(row));
            continue;
        }
        if (!samples) {
            o[0] = static_cast<float>(g + px / 1024.0);
            o[1] = static_cast<float>(h + py / 1024.0);
            o[2] = skirt ? -skirtDepth : 0.0f;
            continue;
        }
        int column, row;
        float fx, fy;
        axis(static_cast<int64_t>(g) * 1024 + px, grid.width, &column, &fx);
        axis(static_cast<int64_t>(h) * 1024 + py, grid.height, &row, &fy);
        const float s00 = grid.At(column, row), s10 = grid.At(column + 1, row);
        const float s01 = grid.At(column, row + 1), s11 = grid.At(column + 1, row + 1);
        // Bilinear blend: corners s00 = 10, s10 = 20, s01 = 30, s11 = 60 with both fractions 0.5
        // give 10 + 5 + 10 + 5 = 30.
        float height = s00 + fx * (s10 - s00) + fy * (s01 - s00) + fx * fy * (s11 + s00 - s10 - s01);
        // Skirts hang d metres down on a metre grid, d half-metres on a half-metre grid.
        if (skirt)
            height -= grid.halfMetres.empty() ? skirtDepth : skirtDepth * 0.5f;
        o[0] = static_cast<float>(column) + fx;
        o[1] = static_cast<float>(row) + fy;
        o[2] = height;
    }
    return true;
}

bool TileMesh::ApplyGridHeights(const ElevationGrid* grid, const std::atomic<bool>* stop)
{
    if (!grid || gridPositions.empty())
        return true;
    std::vector<float> sampled;
    const int vertexTotal = vertices.Count();
    // The skirt depth grows with the resolution value: 8 gives 4 * 8 + 2 = 34. The vertices are
    // still untouched here, but a failure or a stop resets the mesh all the same.
    if (!SampleGridHeights(*grid, borderCount, vertexTotal - borderCount, sampled, 4.0f * resolution + 2.0f)
        || (stop && stop->load())) {
        Reset();
        return false;
    }
    for (int v = 0; v < vertexTotal; ++v) {
        const float* s = &sampled[3 * static_cast<size_t>(v)];
        // Uses the clamped column and row, so a border vertex beyond the grid is moved to the
        // grid's edge.
        const double lon = grid->originLon + s[0] * grid->lonStep;
        const double lat = grid->originLat + s[1] * grid->latStep;
        float* geo = vertices.At(v, VertexArray::kGeographic);
        geo[0] = static_cast<float>(lon - frame.centreLon);
        geo[1] = static_cast<float>(lat - frame.centreLat);
        geo[2] = s[2];
        const double lonRad = lon * kDegreesToRadians;
        const double latRad = lat * kDegreesToRadians;
        frame.GeoToTile(std::cos(lonRad), std::sin(lonRad), std::cos(latRad), std::sin(latRad), kEarthRadius + s[2],
                        vertices.At(v, VertexArray::kPosition));
    }
    // Needs the final positions of the border too, since interior triangles reach into it.
    ComputeInteriorNormals();
    // Must come before FinishNormals: while positions are pending on a mesh with needsGrid,
    // ToLocalNormals would return without converting.
    gridPositions = {};
    FinishNormals();
    // A stop that arrived during the work above still discards the finished mesh, so true means it
    // was not stopped up to this check.
    if (stop && stop->load()) {
        Reset();
        return false;
    }
    return true;
}

void TileMesh::ComputeInteriorNormals()
{
    const int total = vertices.Count();
    std::vector<int> counts(static_cast<size_t>(total), 0);
    // Border normals are neither cleared nor added to; they stay as they were before the call.
    for (int v = borderCount; v < total; ++v) {
        float* n = vertices.At(v, VertexArray::kNormal);
        n[0] = n[1] = n[2] = 0.0f;
    }
    for (int t = 0; t < triangleCount - skirtCount; ++t) {
        uint32_t corner[3];
        for (int k = 0; k < 3; ++k)
            corner[k] = indices.At(3 * static_cast<size_t>(t) + k);
        float normal[3];
        TriangleNormal(vertices.At(static_cast<int>(corner[0]), VertexArray::kPosition),
                       vertices.At(static_cast<int>(corner[1]), VertexArray::kPosition),
                       vertices.At(static_cast<int>(corner[2]), VertexArray::kPosition), normal);
        for (uint32_t v : corner) {
            if (static_cast<int>(v) < borderCount)
                continue;
            // The count tells a vertex without triangles from one in use, so that an empty sum is
            // never normalized.
            ++counts[v];
            float* n = vertices.At(static_cast<int>(v), VertexArray::kNormal);
            for (int c = 0; c < 3; ++c)
                n[c] += normal[c];
        }
    }
    for (int v = borderCount; v < total; ++v) {
        float* n = vertices.At(v, VertexArray::kNormal);
        if (counts[static_cast<size_t>(v)] == 0) {
            // A vertex no triangle uses has no slope of its own: up.
            n[0] = n[1] = 0.0f;
            n[2] = 1.0f;
            continue;
        }
        NormalizeVector(n);
    }
}

void TileMesh::FinishNormals()
{
    if (interleaveWhenBuilt)
        vertices.Interleave();
    // The normals are in the tile frame at this point. Local ones need a real conversion, which
    // also clears the wanted flags; otherwise setting the flags is enough.
    if (wantLocalNormals) {
        ToLocalNormals();
    } else {
        tileNormals = true;
        wantTileNormals = false;
    }
}
