// Meshes of tiles without mesh data of their own: the bare sphere, the part
// of an ancestor's mesh inside the tile, and skirts for such a part.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>

#include "terrain_engine/geometry/SphereGeometry.h"
#include "terrain_engine/mesh/CellDome.h"
#include "terrain_engine/mesh/TileMesh.h"
#include "terrain_engine/space/TileGrid.h"

namespace {

// v in the source frame's axes, re-expressed in the target frame's.
void Reframe(const TileFrame& from, const TileFrame& to, const float in[3], bool point, float out[3])
{
    // Through earth axes: the source axes combine the components, and a point also gains the gap
    // between the two origins, which a direction must not.
    double earth[3];
    for (int c = 0; c < 3; ++c)
        earth[c] = from.axes[0][c] * in[0] + from.axes[1][c] * in[1] + from.axes[2][c] * in[2]
                   + (point ? from.origin[c] - to.origin[c] : 0.0);
    // Dot products undo the target's axes only while those are unit vectors at right angles.
    for (int r = 0; r < 3; ++r)
        out[r] = static_cast<float>(to.axes[r][0] * earth[0] + to.axes[r][1] * earth[1] + to.axes[r][2] * earth[2]);
}

struct ClippedVertex {
    float position[3];
    float normal[3];
    float geo[3];  // offsets from the ancestor's centre, height
    // If set, position stays zero here and the final one is computed from geo; otherwise position
    // is the ancestor's, in the ancestor's frame.
    bool interpolated;
};

}  // namespace

// The frame comes first because BuildCellDome works in it. The want flags pick the kind of normals
// and are then cleared, so the request counts as met.
void TileMesh::BuildSphereMesh()
{
    double bounds[4];
    if (!SetLocalFrame() || !TileBounds(level, x, y, bounds))
        return;
    BuildCellDome(frame, bounds, level, wantLocalNormals, vertices.Interleaved(), vertices, indices);
    borderCount = CellDome::kBorderTriangles;
    triangleCount = CellDome::kTriangles;
    skirtCount = CellDome::kBorderTriangles;
    resolution = 0;
    localNormals = wantLocalNormals;
    tileNormals = wantTileNormals;
    wantLocalNormals = wantTileNormals = false;
}

// Collects the ancestor's surface triangles cut to this tile, then re-expresses their vertices
// around this tile's centre and hangs skirts. An ancestor that fails the first test leaves this
// mesh untouched.
void TileMesh::ClipFromParent(const TileMesh& parent, const std::atomic<bool>* stop)
{
    auto stopped = [&] { return stop && stop->load(); };
    if (parent.vertices.Empty() || parent.triangleCount == 0 || !parent.gridPositions.empty()
        || (parent.source == -1 && !parent.flat))
        return;
    double bounds[4];
    if (!TileBounds(level, x, y, bounds))
        return;
    localNormals = parent.localNormals;
    tileNormals = !parent.localNormals;
    wantLocalNormals = wantTileNormals = false;
    const double pLon = parent.frame.centreLon, pLat = parent.frame.centreLat;
    // West, south, east, north as offsets from the ancestor's centre, like the geographic groups.
    // With an ancestor over 0..11.25 degrees, centre 5.625, a child over 0..5.625 gets -5.625..0.
    const float rect[4] = {static_cast<float>(bounds[0] - pLon), static_cast<float>(bounds[1] - pLat),
                           static_cast<float>(bounds[2] - pLon), static_cast<float>(bounds[3] - pLat)};
    // For 113 ancestor vertices the limit is 56 + 1017 = 1073. It is tested after a triangle's
    // pieces are stored, so the last one kept is complete.
    const size_t vertexRoom = static_cast<size_t>(parent.vertices.Count()) / 2 + 1017;
    const size_t triangleRoom = static_cast<size_t>(parent.triangleCount) / 2 + 507;
    std::vector<ClippedVertex> clipped;
    // Maps an ancestor vertex to its number in clipped, -1 while not copied, so that neighbouring
    // triangles share it. Cut points are not shared: each triangle adds its own.
    std::vector<int> copiedAs(static_cast<size_t>(parent.vertices.Count()), -1);
    std::vector<std::array<uint32_t, 3>> triangles;
    // Skirt triangles must be the last skirtCount of the list, or they would be clipped as if they
    // were surface.
    for (int t = 0; t < parent.triangleCount - parent.skirtCount && !stopped(); ++t) {
        uint32_t corner[3];
        float normals[3][3], geos[3][3];
        for (int k = 0; k < 3; ++k) {
            corner[k] = parent.indices.At(3 * static_cast<size_t>(t) + k);
            std::memcpy(normals[k], parent.vertices.At(static_cast<int>(corner[k]), VertexArray::kNormal), 12);
            std::memcpy(geos[k], parent.vertices.At(static_cast<int>(corner[k]), VertexArray::kGeographic), 12);
        }
        auto all = [&](int axis, auto test) { return test(geos[0][axis]) && test(geos[1][axis]) && test(geos[2][axis]); };
        // Cheap rejection when all three corners lie on or beyond one side. Equality counts, so a
        // triangle that only touches the tile's edge is dropped.
        if (all(0, [&](float v) { return v <= rect[0]; }) || all(0, [&](float v) { return v >= rect[2]; })
            || all(1, [&](float v) { return v <= rect[1]; }) || all(1, [&](float v) { return v >= rect[3]; }))
            continue;
        ClipOutput out;
        if (!ClipTriangleToRect(normals, geos, rect, &out))
            continue;
        uint32_t number[ClipOutput::kMaxVertices];
        for (int k = 0; k < out.vertexCount; ++k) {
            const float* record = out.vertices[k];
            // Number of the corner this output vertex equals, negative for a point made by the
            // cut.
            const int from = out.sources[k];
            if (from >= 0 && copiedAs[corner[from]] >= 0) {
                number[k] = static_cast<uint32_t>(copiedAs[corner[from]]);
                continue;
            }
            ClippedVertex v{};
            std::memcpy(v.normal, record, 12);
            std::memcpy(v.geo, record + 3, 12);
            v.interpolated = from < 0;
            if (!v.interpolated) {
                std::memcpy(v.position, parent.vertices.At(static_cast<int>(corner[from]), VertexArray::kPosition), 12);
                // The size before push_back is the number this vertex is about to get.
                copiedAs[corner[from]] = static_cast<int>(clipped.size());
            }
            number[k] = static_cast<uint32_t>(clipped.size());
            clipped.push_back(v);
        }
        for (int k = 0; k < out.triangleCount; ++k)
            triangles.push_back({number[out.triangles[k][0]], number[out.triangles[k][1]], number[out.triangles[k][2]]});
        // Working storage is bounded: what fits is kept.
        if (clipped.size() > vertexRoom || triangles.size() > triangleRoom)
            break;
    }
    // Nothing of the ancestor falls inside: the tile still gets its frame but no vertices, unless
    // stopped.
    if (clipped.empty()) {
        SetLocalFrame();
        if (stopped())
            Reset();
        return;
    }
    // Moves offsets from the ancestor's centre to this tile's. With centres 5.625 and 2.8125 the
    // shift is 2.8125, and an offset of -5.625 becomes -2.8125.
    const float shiftLon = static_cast<float>(pLon - (bounds[0] + bounds[2]) / 2);
    const float shiftLat = static_cast<float>(pLat - (bounds[1] + bounds[3]) / 2);
    minHeight = maxHeight = clipped[0].geo[2];
    for (const ClippedVertex& v : clipped) {
        minHeight = std::min(minHeight, v.geo[2]);
        maxHeight = std::max(maxHeight, v.geo[2]);
    }
    const double middle = (minHeight + maxHeight) / 2.0;
    // Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    midHeight = static_cast<float>(middle < 0 ? -std::floor(0.5 - middle) : std::floor(middle + 0.5));
    // Clamped first, since a float outside the int16_t range has no defined conversion.
    baseHeight = static_cast<int16_t>(std::clamp(midHeight, -32768.0f, 32767.0f));
    // Needs the height range set above for the box corners, and must precede the loop below, which
    // places vertices in the new frame.
    SetLocalFrame();
    vertices.Allocate(static_cast<int>(clipped.size()), parent.vertices.Interleaved());
    for (size_t i = 0; i < clipped.size(); ++i) {
        const ClippedVertex& c = clipped[i];
        const int v = static_cast<int>(i);
        float* geo = vertices.At(v, VertexArray::kGeographic);
        geo[0] = c.geo[0] + shiftLon;
        geo[1] = c.geo[1] + shiftLat;
        geo[2] = c.geo[2];
        float* position = vertices.At(v, VertexArray::kPosition);
        // The clipper yields no positions, so a cut point is placed from its longitude, latitude
        // and height; a copied vertex only changes frame.
        if (c.interpolated) {
            const double lon = (pLon + c.geo[0]) * kDegreesToRadians;
            const double lat = (pLat + c.geo[1]) * kDegreesToRadians;
            frame.GeoToTile(std::cos(lon), std::sin(lon), std::cos(lat), std::sin(lat), kEarthRadius + c.geo[2],
                            position);
        } else {
            Reframe(parent.frame, frame, c.position, true, position);
        }
        float* normal = vertices.At(v, VertexArray::kNormal);
        // Local normals refer to the up direction at their own vertex, so they hold in any tile;
        // tile normals must turn with the frame.
        if (localNormals)
            std::memcpy(normal, c.normal, 12);
        else
            Reframe(parent.frame, frame, c.normal, false, normal);
        // Blending unit normals shortens them.
        if (c.interpolated)
            NormalizeVector(normal);
    }
    // A stop during clipping leaves only part of the triangles, so the whole mesh is discarded.
    if (stopped()) {
        Reset();
        return;
    }
    indices.Allocate(static_cast<int>(triangles.size()), vertices.Count(), 32768);
    for (size_t t = 0; t < triangles.size(); ++t)
        indices.PutTriangle(static_cast<int>(t), triangles[t][0], triangles[t][1], triangles[t][2]);
    triangleCount = static_cast<int32_t>(triangles.size());
    // Reads triangleCount and the index list, so both must be complete by now.
    AddSkirts();
    resolution = parent.resolution;
    source = parent.source;
}

void TileMesh::AddSkirts()
{
    // Non-zero counts mean skirts are already there, which makes a second call harmless.
    if (borderCount != 0 || skirtCount != 0 || vertices.Empty() || triangleCount == 0 || indices.Width() == 0)
        return;
    // The extent comes from the vertices themselves, so the exact comparisons in onBorder find at
    // least one vertex on each side.
    float xmin = vertices.At(0, VertexArray::kGeographic)[0], xmax = xmin;
    float ymin = vertices.At(0, VertexArray::kGeographic)[1], ymax = ymin;
    for (int v = 1; v < vertices.Count(); ++v) {
        const float* geo = vertices.At(v, VertexArray::kGeographic);
        xmin = std::min(xmin, geo[0]);
        xmax = std::max(xmax, geo[0]);
        ymin = std::min(ymin, geo[1]);
        ymax = std::max(ymax, geo[1]);
    }
    // Both ends must lie on the same side: an edge from the west side to the north side cuts a
    // corner and gets no skirt.
    auto onBorder = [&](uint32_t p, uint32_t q) {
        const float* a = vertices.At(static_cast<int>(p), VertexArray::kGeographic);
        const float* b = vertices.At(static_cast<int>(q), VertexArray::kGeographic);
        return (a[0] == xmax && b[0] == xmax) || (a[0] == xmin && b[0] == xmin) || (a[1] == ymin && b[1] == ymin)
               || (a[1] == ymax && b[1] == ymax);
    };
    // Border edges in triangle order, each edge once whichever way it runs.
    std::vector<std::pair<uint32_t, uint32_t>> edges;
    std::map<std::pair<uint32_t, uint32_t>, bool> seen;
    for (int t = 0; t < triangleCount; ++t) {
        uint32_t c[3];
        for (int k = 0; k < 3; ++k)
            c[k] = indices.At(3 * static_cast<size_t>(t) + k);
        for (int k = 0; k < 3; ++k) {
            uint32_t p = c[k], q = c[(k + 1) % 3];
            // The sorted pair is only the key; edges keeps p and q in the triangle's order, which
            // sets the winding of the skirt.
            if (!onBorder(p, q) || !seen.emplace(std::minmax(p, q), true).second)
                continue;
            edges.emplace_back(p, q);
        }
    }
    // Each edge brings two vertices and two triangles, so one number serves both: 6 edges add 12
    // of each.
    const int added = 2 * static_cast<int>(edges.size());
    if (added == 0)
        return;
    const int oldCount = vertices.Count();
    VertexArray grown;
    grown.Allocate(oldCount + added, vertices.Interleaved());
    // Old vertices move up by added, leaving the first places to the skirt, as borderCount
    // implies.
    for (int v = 0; v < oldCount; ++v) {
        for (VertexArray::Group g : {VertexArray::kPosition, VertexArray::kNormal, VertexArray::kGeographic})
            std::memcpy(grown.At(v + added, g), vertices.At(v, g), 12);
    }
    TriangleIndices grownIndices;
    // The larger vertex count may need wider indices: 250 vertices fit 8 bits, 262 do not.
    grownIndices.Allocate(triangleCount + added, oldCount + added, 65536);
    for (int t = 0; t < triangleCount; ++t) {
        for (int k = 0; k < 3; ++k)
            grownIndices.Put(3 * static_cast<size_t>(t) + k,
                             indices.At(3 * static_cast<size_t>(t) + k) + static_cast<uint32_t>(added));
    }
    // Skirt triangles follow the surface ones, the order ClipFromParent relies on when this mesh
    // is the ancestor.
    int t = triangleCount;
    uint32_t k = 0;
    for (const auto& [p, q] : edges) {
        const uint32_t shiftedP = p + static_cast<uint32_t>(added), shiftedQ = q + static_cast<uint32_t>(added);
        grownIndices.PutTriangle(t++, shiftedP, k, shiftedQ);
        grownIndices.PutTriangle(t++, shiftedQ, k, k + 1);
        for (uint32_t copy : {k, k + 1}) {
            const int from = static_cast<int>(copy == k ? shiftedP : shiftedQ);
            for (VertexArray::Group g : {VertexArray::kPosition, VertexArray::kNormal, VertexArray::kGeographic})
                std::memcpy(grown.At(static_cast<int>(copy), g), grown.At(from, g), 12);
            // Position and height drop together, so a vertex at 10 m gets a copy at 6 m in both
            // groups.
            grown.At(static_cast<int>(copy), VertexArray::kPosition)[2] -= 4.0f;
            grown.At(static_cast<int>(copy), VertexArray::kGeographic)[2] -= 4.0f;
        }
        k += 2;
    }
    vertices = std::move(grown);
    indices = std::move(grownIndices);
    // Counts vertices at the front of the array, while skirtCount counts triangles at the end of
    // the list.
    borderCount = added;
    skirtCount = added;
    triangleCount += added;
}
