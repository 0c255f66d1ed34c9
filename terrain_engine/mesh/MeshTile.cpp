#include "terrain_engine/mesh/MeshTile.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "terrain_engine/mesh/TileMesh.h"
#include "terrain_engine/space/TileGrid.h"
#include "terrain_engine/support/CQRBits.h"
#include "terrain_engine/support/EngineStrings.h"
#include "terrain_engine/support/PayloadReader.h"

namespace {

struct MeshHeader {
    int64_t vertexCount;
    int64_t triangleCount;
    int64_t borderCount;
    int64_t skirtCount;
    int16_t midHeight;
    int16_t maxHeight;
};

bool Stopped(const std::atomic<bool>* stop)
{
    return stop && stop->load();
}

// A grid coordinate x 1024, refused when it can't be one.
bool GridCoordinate(double value, int32_t* out)
{
    if (!std::isfinite(value) || std::fabs(value) > (1 << 30))
        return false;
    *out = value < 0 ? -static_cast<int32_t>(0.5 - value) : static_cast<int32_t>(value + 0.5);
    return true;
}

class GridMeshReader
{
public:
    GridMeshReader(TileMesh& mesh, PayloadReader& in, const MeshHeader& header)
        : m_mesh(mesh), m_in(in), m_header(header)
    {
    }

    bool Read()
    {
        if (!ReadOriginAndSteps() || !ReadIndices())
            return false;
        const uint8_t* margins = m_in.Take(8);
        if (!margins)
            return false;
        const int32_t westMargin = ReadU16(margins), southMargin = ReadU16(margins + 2);
        const int32_t eastMargin = ReadU16(margins + 4), northMargin = ReadU16(margins + 6);
        m_bits.Attach(m_in.Rest(), m_in.Left());
        int c = static_cast<int>(m_bits.ReadBits(4));
        m_mesh.westCount = static_cast<int32_t>(m_bits.ReadBits(c));
        m_mesh.southCount = static_cast<int32_t>(m_bits.ReadBits(c));
        m_mesh.eastCount = static_cast<int32_t>(m_bits.ReadBits(c));
        m_mesh.northCount = static_cast<int32_t>(m_bits.ReadBits(c));
        const int xBits = static_cast<int>(m_bits.ReadBits(4));
        const int yBits = static_cast<int>(m_bits.ReadBits(4));
        const bool xStep = m_bits.ReadBit();
        const bool yStep = m_bits.ReadBit();
        const int64_t S = m_mesh.southCount, E = m_mesh.eastCount, N = m_mesh.northCount, W = m_mesh.westCount;
        // The side counts must make up the border the header announced, and
        // the skirts of that border are exactly the stored skirt triangles.
        if (m_bits.Overrun() || 2 * (S + E + N + W + 4) != m_header.borderCount
            || m_header.skirtCount != m_header.borderCount)
            return false;
        AddSkirts();

        double bounds[4];
        int32_t west, east, south, north;
        if (!TileBounds(m_mesh.level, m_mesh.x, m_mesh.y, bounds)
            || !GridCoordinate((bounds[0] - m_mesh.gridOriginLon) / m_mesh.gridStepLon * 1024, &west)
            || !GridCoordinate((bounds[2] - m_mesh.gridOriginLon) / m_mesh.gridStepLon * 1024, &east)
            || !GridCoordinate((bounds[1] - m_mesh.gridOriginLat) / m_mesh.gridStepLat * 1024, &south)
            || !GridCoordinate((bounds[3] - m_mesh.gridOriginLat) / m_mesh.gridStepLat * 1024, &north))
            return false;
        auto& p = m_mesh.gridPositions;
        p.assign(2 * static_cast<size_t>(m_header.vertexCount), 0);
        size_t at = 0;
        auto pair = [&](int32_t x, int32_t y, int32_t skirtX, int32_t skirtY) {
            p[at++] = x;
            p[at++] = y;
            p[at++] = skirtX;
            p[at++] = skirtY;
        };
        auto readX = [&] { return static_cast<int32_t>(m_bits.ReadBits(xBits)) * 1024; };
        auto readY = [&] { return static_cast<int32_t>(m_bits.ReadBits(yBits)) * 1024; };
        pair(west, south, west - westMargin, south - southMargin);
        for (int64_t k = 0; k < S; ++k) {
            int32_t x = readX();
            pair(x, south, x, south - southMargin);
        }
        pair(east, south, east + eastMargin, south - southMargin);
        for (int64_t k = 0; k < E; ++k) {
            int32_t y = readY();
            pair(east, y, east + eastMargin, y);
        }
        pair(east, north, east + eastMargin, north + northMargin);
        for (int64_t k = 0; k < N; ++k) {
            int32_t x = readX();
            pair(x, north, x, north + northMargin);
        }
        pair(west, north, west - westMargin, north + northMargin);
        for (int64_t k = 0; k < W; ++k) {
            int32_t y = readY();
            pair(west, y, west - westMargin, y);
        }
        // Interior vertices in whole grid units, optionally stepping along a row.
        int32_t x = 0, y = 0;
        for (int64_t v = m_header.borderCount; v < m_header.vertexCount; ++v) {
            bool first = v == m_header.borderCount;
            if (first || !xStep || m_bits.ReadBit())
                x = static_cast<int32_t>(m_bits.ReadBits(xBits));
            else
                ++x;
            if (first || !yStep || m_bits.ReadBit())
                y = static_cast<int32_t>(m_bits.ReadBits(yBits));
            p[at++] = x;
            p[at++] = y;
        }
        ReadBorderNormals();
        return !m_bits.Overrun();
    }

private:
    bool ReadOriginAndSteps()
    {
        m_mesh.gridOriginLon = ReadF64Checked();
        m_mesh.gridOriginLat = ReadF64Checked();
        double stepLon = ReadF64Checked();
        double stepLat = stepLon < 0 ? -stepLon : ReadF64Checked();
        m_mesh.gridStepLon = std::fabs(stepLon);
        m_mesh.gridStepLat = stepLat;
        // Positions divide by the steps; both must be usable.
        return m_in.ok && std::isfinite(m_mesh.gridOriginLon) && std::isfinite(m_mesh.gridOriginLat)
               && m_mesh.gridStepLon > 0 && std::isfinite(m_mesh.gridStepLon) && m_mesh.gridStepLat > 0
               && std::isfinite(m_mesh.gridStepLat);
    }

    double ReadF64Checked()
    {
        const uint8_t* p = m_in.Take(8);
        return p ? ReadF64(p) : 0.0;
    }

    // The non-skirt triangles; every index must name a vertex.
    bool ReadIndices()
    {
        const int64_t surface = m_header.triangleCount - m_header.skirtCount;
        const int w = BitWidth(m_header.vertexCount - 1);
        if (static_cast<uint64_t>(surface) * 3 * w > static_cast<uint64_t>(m_in.Left()) * 8)
            return false;
        CQRBits bits;
        bits.Attach(m_in.Rest(), m_in.Left());
        for (int64_t i = 0; i < 3 * surface; ++i) {
            uint32_t index = bits.ReadBits(w);
            if (index >= m_header.vertexCount)
                return false;
            m_mesh.indices.Put(static_cast<size_t>(i), index);
        }
        return m_in.Take(static_cast<size_t>(bits.BytesUsed())) != nullptr;
    }

    // South from pair 0, then east, north, and west closing on vertex 0.
    void AddSkirts()
    {
        const int S = m_mesh.southCount, E = m_mesh.eastCount, N = m_mesh.northCount, W = m_mesh.westCount;
        const int southEast = 2 * S + 2, northEast = southEast + 2 * E + 2, northWest = northEast + 2 * N + 2;
        int t = static_cast<int>(m_header.triangleCount - m_header.skirtCount);
        t += m_mesh.AddSideStrip(t, 0, S, southEast);
        t += m_mesh.AddSideStrip(t, southEast, E, northEast);
        t += m_mesh.AddSideStrip(t, northEast, N, northWest);
        m_mesh.AddSideStrip(t, northWest, W, 0);
    }

    float SignedSeventh()
    {
        bool negative = m_bits.ReadBit();
        float value = static_cast<float>(m_bits.ReadBits(7)) / 127.0f;
        return negative ? -value : value;
    }

    void ReadBorderNormals()
    {
        for (int64_t v = 0; v < m_header.borderCount; v += 2) {
            float n[3] = {SignedSeventh(), SignedSeventh(), SignedSeventh()};
            float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            if (length > 0) {
                for (float& c : n)
                    c /= length;
            } else {
                n[2] = 1.0f;  // a zero normal stored: up
            }
            for (int k = 0; k < 2; ++k)
                std::memcpy(m_mesh.vertices.At(static_cast<int>(v) + k, VertexArray::kNormal), n, sizeof n);
        }
    }

    TileMesh& m_mesh;
    PayloadReader& m_in;
    const MeshHeader& m_header;
    CQRBits m_bits;
};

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
    if (size < 4 || std::memcmp(block, "ZR", 3) != 0 || !(block[3] & 0x4))
        return;
    const size_t entries = static_cast<size_t>(std::popcount(block[3]));
    const size_t meshEntry = static_cast<size_t>(std::popcount(static_cast<unsigned>(block[3] & 0x3)));
    const size_t headerAt = 4 + 8 * entries + ((block[3] & 0x3) ? 36 : 0);
    MeshHeader header;
    if (4 + 8 * entries > size || !ReadHeader(block, size, headerAt, &header)) {
        mesh.Reset();
        return;
    }
    mesh.baseHeight = header.midHeight;
    mesh.maxHeightInt = header.maxHeight;
    mesh.minHeight = 2.0f * header.midHeight - header.maxHeight;
    mesh.midHeight = header.midHeight;
    mesh.maxHeight = header.maxHeight;
    const int32_t payload = ReadI32(block + 4 + 8 * meshEntry);
    // An entry pointing outside the block leaves nothing to read.
    const bool inside = payload >= 0 && static_cast<size_t>(payload) < size;
    PayloadReader in{block, size, inside ? static_cast<size_t>(payload) : size};
    const int kind = in.U8();
    if (!in.ok || kind != 1) {
        mesh.Reset();
        return;
    }
    mesh.vertices.Allocate(static_cast<int>(header.vertexCount), false);
    mesh.indices.Allocate(static_cast<int>(header.triangleCount), static_cast<int>(header.vertexCount), 32768);
    mesh.triangleCount = static_cast<int32_t>(header.triangleCount);
    mesh.skirtCount = static_cast<int32_t>(header.skirtCount);
    mesh.borderCount = static_cast<int32_t>(header.borderCount);
    GridMeshReader reader(mesh, in, header);
    if (!reader.Read() || !mesh.SetLocalFrame()) {
        mesh.Reset();
        return;
    }
    mesh.needsGrid = true;
    if (!Stopped(stop) && grid)
        mesh.ApplyGridHeights(grid, stop);
    if (Stopped(stop))
        mesh.Reset();
}
