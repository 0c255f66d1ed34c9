#pragma once

#include "terrain_engine/mesh/MeshPayloadReader.h"

// Reads the grid-referenced kind of mesh payload: border and interior
// vertices as positions in the tile's elevation grid (x 1024), pending in the
// mesh until their heights are sampled.
class GridMeshReader : private MeshPayloadReader
{
public:
    GridMeshReader(TileMesh& mesh, PayloadReader& in, const MeshHeader& header)
        : MeshPayloadReader(mesh, in, header)
    {
    }

    bool Read();
};
