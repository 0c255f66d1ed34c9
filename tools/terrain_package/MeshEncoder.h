#pragma once

#include <cstdint>
#include <vector>

#include "tools/terrain_package/ElevationEncoder.h"

// Writes grid-referenced tile meshes: a regular lattice over the elevation
// grid of a tile (every stride-th sample, edges included), its border as pairs
// of top and skirt vertices, and up normals on the border.

struct GridMesh {
    GridGeometry grid{};           // the elevation grid the mesh refers to
    std::vector<double> metres;    // its heights, for the header's height range
    int stride = 1;                // (grid width - 1) and (height - 1) must be multiples
    uint16_t margins[4] = {256, 256, 256, 256};  // west, south, east, north, 1/1024 grid units
};

struct EncodedMesh {
    std::vector<uint8_t> header;
    std::vector<uint8_t> payload;
    int vertexCount = 0;
    int triangleCount = 0;  // skirts included
    int borderCount = 0;
};

EncodedMesh EncodeGridMesh(const GridMesh& mesh);

// A tile data block of the grid's elevation payload (empty: none), a
// normal-map payload (empty: none) and a lattice mesh over the grid.
std::vector<uint8_t> EncodeLatticeBlock(const GridGeometry& grid, const std::vector<double>& metres, int stride,
                                        const std::vector<uint8_t>& elevation,
                                        const std::vector<uint8_t>& normalMap = {});
