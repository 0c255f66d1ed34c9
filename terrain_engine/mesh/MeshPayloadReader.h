#pragma once

#include <cstdint>

#include "terrain_engine/support/CQRBits.h"
#include "terrain_engine/support/PayloadReader.h"

class TileMesh;

// The counts of a mesh header, as read.
struct MeshHeader {
    int64_t vertexCount;
    int64_t triangleCount;
    int64_t borderCount;
    int64_t skirtCount;
    int16_t midHeight;
    int16_t maxHeight;
};

// What both mesh kinds share: the grid origin and steps, the surface triangles
// (every index checked against the vertex count), the border's side counts
// with their skirt strips, and the stored border normals. Each read fails on
// a stream that ends early or counts that don't fit together.
class MeshPayloadReader
{
protected:
    MeshPayloadReader(TileMesh& mesh, PayloadReader& in, const MeshHeader& header)
        : m_mesh(mesh), m_in(in), m_header(header)
    {
    }

    bool ReadOriginAndSteps();
    bool ReadIndices();
    // Takes the side counts once they make up the announced border, whose
    // skirts are exactly the stored skirt triangles, and writes the strips.
    bool SetSides(int64_t south, int64_t east, int64_t north, int64_t west);
    // A border normal (sign bit and 7 bits per axis) from m_bits, made unit
    // length; a stored zero normal is up.
    void ReadNormal(float normal[3]);
    // The normal of the border pair whose top vertex is given, on both vertices.
    void PutPairNormal(int64_t top, const float normal[3]);

    TileMesh& m_mesh;
    PayloadReader& m_in;
    const MeshHeader& m_header;
    CQRBits m_bits;

private:
    double ReadF64Checked();
    float SignedSeventh();
};
