#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

class BufferReleaseList;
class ElevationGrid;
class TileMesh;

// Vertex counts above this are not tile meshes; such blocks are refused.
constexpr int kMaxMeshVertices = 1 << 20;

// Builds the mesh of one tile from a tile data block (null: only the frame).
// A grid-referenced mesh takes its heights from grid now when one is given,
// or later through TileMesh::ApplyGridHeights. A malformed or unknown mesh
// leaves the mesh reset: the tile draws no mesh.
void BuildTileMesh(TileMesh& mesh, int source, int level, int x, int y, const uint8_t* block, size_t size,
                   int dataLevel, int dataX, int dataY, const ElevationGrid* grid, float resolution, bool interleaved,
                   bool flatMapView, BufferReleaseList* releaseList, const std::atomic<bool>* stop);
