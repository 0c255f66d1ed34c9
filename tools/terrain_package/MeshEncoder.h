#pragma once

#include <cstdint>
#include <vector>

#include "tools/terrain_package/ElevationEncoder.h"

// Writes tile meshes over a regular lattice of a tile's elevation grid (every
// stride-th sample, edges included), its border as pairs of top and skirt
// vertices with up normals, in either kind: grid-referenced (positions in the
// grid, heights sampled by the reader) or explicit (each vertex with its
// position in the tile's local frame and its height). The grid must cover
// the tile exactly: its first and last samples lie on the tile's edges.

enum class MeshKind { Explicit = 0, GridReferenced = 1 };

struct GridMesh {
    GridGeometry grid{};           // the elevation grid the mesh refers to
    std::vector<double> metres;    // its heights
    int stride = 1;                // (grid width - 1) and (height - 1) must be multiples
    uint16_t margins[4] = {256, 256, 256, 256};  // west, south, east, north, 1/1024 grid units
    MeshKind kind = MeshKind::GridReferenced;
    double skirtDepth = 10;  // metres, explicit meshes (a grid-referenced reader hangs its own)
};

struct EncodedMesh {
    std::vector<uint8_t> header;
    std::vector<uint8_t> payload;
    int vertexCount = 0;
    int triangleCount = 0;  // skirts included
    int borderCount = 0;
};

EncodedMesh EncodeLatticeMesh(const GridMesh& mesh);

// A tile data block of the grid's elevation payload (empty: none), a
// normal-map payload (empty: none) and a lattice mesh over the grid.
std::vector<uint8_t> EncodeLatticeBlock(const GridGeometry& grid, const std::vector<double>& metres, int stride,
                                        const std::vector<uint8_t>& elevation,
                                        const std::vector<uint8_t>& normalMap = {},
                                        MeshKind kind = MeshKind::GridReferenced);
