/*
 * Turns one tile's data block into a mesh. BuildTileMesh resets the mesh, records the tile's
 * identity, finds the counts and the payload in the block, allocates the arrays and lets the
 * reader for the payload's kind fill them. An explicit mesh is finished at once; a grid-referenced
 * one is finished only if a grid is at hand, else it stays marked as waiting. Counts are checked
 * before they size an allocation, and a header or payload that can't be read resets the mesh.
 */
#include "terrain_engine/mesh/MeshTile.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "terrain_engine/mesh/ExplicitMeshReader.h"
#include "terrain_engine/mesh/GridMeshReader.h"
#include "terrain_engine/mesh/TileMesh.h"
#include "terrain_engine/support/CQRBits.h"
#include "terrain_engine/support/LittleEndian.h"
#include "terrain_engine/support/PayloadReader.h"

namespace {

bool Stopped(const std::atomic<bool>* stop)
{
    return stop && stop->load();
}

bool ReadHeader(const uint8_t* block, size_t size, size_t at, MeshHeader* h)
{
    if (at >= size)
        return false;
    CQRBits bits;
    bits.Attach(block + at, size - at);
    int a = static_cast<int>(bits.ReadBits(5));
    h->vertexCount = bits.ReadBits(a);
    h->triangleCount = bits.ReadBits(a);
    int b = static_cast<int>(bits.ReadBits(5));
    h->borderCount = bits.ReadBits(b);
    h->skirtCount = bits.ReadBits(b);
    // The heights start at the next whole byte: with a = 7 and b = 6 the fields take 36 bits, so
    // they follow after 5 bytes.
    size_t heights = at + static_cast<size_t>(bits.BytesUsed());
    if (bits.Overrun() || heights + 4 > size)
        return false;
    h->midHeight = ReadI16(block + heights);
    h->maxHeight = ReadI16(block + heights + 2);
    // No more triangles than a lattice of its vertices could hold several times over.
    return h->vertexCount >= 1 && h->vertexCount <= kMaxMeshVertices && h->borderCount <= h->vertexCount
           && h->skirtCount <= h->triangleCount && h->triangleCount <= 4 * h->vertexCount;
}

}  // namespace

void BuildTileMesh(TileMesh& mesh, int source, int level, int x, int y, const uint8_t* block, size_t size,
                   int dataLevel, int dataX, int dataY, const ElevationGrid* grid, float resolution, bool interleaved,
                   bool flatMapView, BufferReleaseList* releaseList, const std::atomic<bool>* stop)
{
    mesh.Reset();
    mesh.resolution = resolution;
    mesh.source = source;
    mesh.level = level;
    mesh.x = x;
    mesh.y = y;
    mesh.buffers.releaseList = releaseList;
    mesh.interleaveWhenBuilt = interleaved;
    mesh.wantLocalNormals = level < 6 && flatMapView;
    mesh.wantTileNormals = !mesh.wantLocalNormals;
    mesh.dataLevel = dataLevel;
    mesh.dataX = dataX;
    mesh.dataY = dataY;
    if (!block) {
        mesh.SetLocalFrame();
        return;
    }
    // Returns with the identity kept, so a block without mesh data still leaves a tile that knows
    // its place.
    if (size < 4 || std::memcmp(block, "ZR", 3) != 0 || !(block[3] & 0x4))
        return;
    const size_t entries = static_cast<size_t>(std::popcount(block[3]));
    // The mesh's entry follows those of the two low bits. For 0x05 there are 2 entries, the mesh's
    // offset is in the second at byte 12, and the header starts at 4 + 16 + 36 = 56.
    const size_t meshEntry = static_cast<size_t>(std::popcount(static_cast<unsigned>(block[3] & 0x3)));
    const size_t headerAt = 4 + 8 * entries + ((block[3] & 0x3) ? 36 : 0);
    MeshHeader header;
    if (4 + 8 * entries > size || !ReadHeader(block, size, headerAt, &header)) {
        mesh.Reset();
        return;
    }
    mesh.baseHeight = header.midHeight;
    mesh.maxHeightInt = header.maxHeight;
    // Mirrors the maximum about the middle: 800 and 950 give 650.
    mesh.minHeight = 2.0f * header.midHeight - header.maxHeight;
    mesh.midHeight = header.midHeight;
    mesh.maxHeight = header.maxHeight;
    const int32_t payload = ReadI32(block + 4 + 8 * meshEntry);
    // An entry pointing outside the block leaves nothing to read.
    const bool inside = payload >= 0 && static_cast<size_t>(payload) < size;
    // Starting at size makes the read of the kind byte fail, which ends in the reset below.
    PayloadReader in{block, size, inside ? static_cast<size_t>(payload) : size};
    const int kind = in.U8();
    if (!in.ok || (kind != 0 && kind != 1)) {
        mesh.Reset();
        return;
    }
    mesh.vertices.Allocate(static_cast<int>(header.vertexCount), false);
    mesh.indices.Allocate(static_cast<int>(header.triangleCount), static_cast<int>(header.vertexCount), 32768);
    mesh.triangleCount = static_cast<int32_t>(header.triangleCount);
    mesh.skirtCount = static_cast<int32_t>(header.skirtCount);
    mesh.borderCount = static_cast<int32_t>(header.borderCount);
    const bool read = kind == 0 ? ExplicitMeshReader(mesh, in, header).Read() : GridMeshReader(mesh, in, header).Read();
    if (!read || !mesh.SetLocalFrame()) {
        mesh.Reset();
        return;
    }
    if (kind == 0) {
        // The stream carries normals for the border only; the interior's come from the triangles
        // just read.
        mesh.ComputeInteriorNormals();
        mesh.FinishNormals();
    } else {
        mesh.needsGrid = true;
        if (!Stopped(stop) && grid)
            mesh.ApplyGridHeights(grid, stop);
    }
    // Checked last too, so that a cancelled build leaves nothing half done.
    if (Stopped(stop))
        mesh.Reset();
}
