#pragma once

#include <cstdint>

struct GpuBuffers;
class TriangleIndices;
class VertexArray;

// What the renderer needs to draw a tile's mesh or its bounding geometry:
// vertex groups (stride 36 bytes when interleaved, 12 when planar), the one
// index array in use (the other two null), the triangle counts (skirts or
// border last) and where it stores the GL buffers it creates.
struct szrMeshDraw {
    uint8_t flat;
    uint8_t interleaved;
    uint8_t localNormals;
    int32_t vertexCount;
    const float* positions;
    const float* normals;
    const float* geographic;
    const uint32_t* indices32;
    int32_t triangleCount;
    int32_t skirtCount;
    const uint8_t* indices8;
    const uint16_t* indices16;
    uint32_t* vertexBufferId;
    uint32_t* indexBufferId;
};

// Fills a draw block from a mesh's parts. Stale buffers are handed back for
// deletion first, so that the renderer uploads the vertices again.
void FillMeshDraw(const VertexArray& vertices, const TriangleIndices& indices, bool localNormals, int triangleCount,
                  int skirtCount, GpuBuffers& buffers, bool& buffersStale, szrMeshDraw* draw);
