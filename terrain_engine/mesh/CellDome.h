#pragma once

#include "terrain_engine/geometry/TileFrame.h"
#include "terrain_engine/mesh/TriangleIndices.h"
#include "terrain_engine/mesh/VertexArray.h"

// A tile's cell as a low dome on the bare sphere: 16 vertices around the
// outline, each surface point followed by a lower one 1 % outside the cell
// and 25000 / 2^level metres down, then the centre; a fan of 8 triangles over
// it and 16 border triangles hanging from its edge, with 8-bit indices.
// Normals are the sphere's in the frame, or up in local frames.
struct CellDome {
    static constexpr int kVertices = 17;
    static constexpr int kTriangles = 24;
    static constexpr int kBorderTriangles = 16;
};

// bounds: west, south, east, north.
void BuildCellDome(const TileFrame& frame, const double bounds[4], int level, bool localNormals, bool interleaved,
                   VertexArray& vertices, TriangleIndices& indices);
