/*
 * Gathers one draw's pointers and counts into a block that owns nothing: its vertex and index
 * pointers hold only until the source arrays are reallocated or cleared, and its id pointers lead
 * into the caller's buffers.
 */
#include "terrain_engine/mesh/szrMeshDraw.h"

#include "terrain_engine/mesh/BufferReleaseList.h"
#include "terrain_engine/mesh/TriangleIndices.h"
#include "terrain_engine/mesh/VertexArray.h"

void FillMeshDraw(const VertexArray& vertices, const TriangleIndices& indices, bool localNormals, int triangleCount,
                  int skirtCount, GpuBuffers& buffers, bool& buffersStale, szrMeshDraw* draw)
{
    *draw = szrMeshDraw{};
    draw->interleaved = vertices.Interleaved();
    draw->localNormals = localNormals;
    draw->vertexCount = vertices.Count();
    draw->positions = vertices.GroupStart(VertexArray::kPosition);
    draw->normals = vertices.GroupStart(VertexArray::kNormal);
    draw->geographic = vertices.GroupStart(VertexArray::kGeographic);
    draw->triangleCount = triangleCount;
    draw->skirtCount = skirtCount;
    draw->indices8 = indices.Bytes();
    draw->indices16 = indices.Shorts();
    draw->indices32 = indices.Words();
    // The flag is cleared along with the release, so one change costs one upload, not one per
    // draw.
    if (buffersStale) {
        buffers.Release();
        buffersStale = false;
    }
    draw->vertexBufferId = &buffers.vertexBufferId;
    draw->indexBufferId = &buffers.indexBufferId;
}
