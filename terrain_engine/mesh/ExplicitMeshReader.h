#pragma once

#include "terrain_engine/mesh/MeshPayloadReader.h"

// Reads the explicit kind of mesh payload: each vertex carries its tile-frame
// position, its height and its place (grid coordinates for the interior and
// the border's intermediate vertices, the tile's edges for the corners, the
// skirts' offsets outside them).
class ExplicitMeshReader : private MeshPayloadReader
{
public:
    ExplicitMeshReader(TileMesh& mesh, PayloadReader& in, const MeshHeader& header)
        : MeshPayloadReader(mesh, in, header)
    {
    }

    // Positions, heights and normals of every vertex; false on a malformed payload.
    bool Read();

private:
    // sign x (integer part in bits + 8-bit fraction / 255)
    float Coordinate(int bits);
    // A skirt offset stored as 32 bits in 1/1024 grid units.
    double SkirtOffset(double origin, double step);

    int m_gxBits = 0;
    int m_gyBits = 0;
};
