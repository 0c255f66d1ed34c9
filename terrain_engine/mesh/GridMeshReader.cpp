/*
 * Decodes a mesh that stores places in an elevation grid instead of heights, and leaves them in
 * the mesh's gridPositions for a later pass. Read takes the origin, steps and indices, then four
 * skirt margins, the side counts, the border walked counter-clockwise from the south-west corner,
 * the interior and last the border normals. The tile's corners are not stored but worked out from
 * its bounds, the origin and the steps.
 */
#include "terrain_engine/mesh/GridMeshReader.h"

#include <cmath>

#include "terrain_engine/mesh/TileMesh.h"
#include "terrain_engine/space/TileGrid.h"
#include "terrain_engine/support/LittleEndian.h"

namespace {

// A grid coordinate x 1024, refused when it can't be one.
bool GridCoordinate(double value, int32_t* out)
{
    // The bound of 2^30 keeps the rounded value within 32 bits and leaves room for a 16-bit margin
    // to be added. Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    if (!std::isfinite(value) || std::fabs(value) > (1 << 30))
        return false;
    *out = value < 0 ? -static_cast<int32_t>(0.5 - value) : static_cast<int32_t>(value + 0.5);
    return true;
}

}  // namespace

bool GridMeshReader::Read()
{
    if (!ReadOriginAndSteps() || !ReadIndices())
        return false;
    const uint8_t* margins = m_in.Take(8);
    if (!margins)
        return false;
    // In 1/1024 of a grid step, so 256 is a quarter of a step.
    const int32_t westMargin = ReadU16(margins), southMargin = ReadU16(margins + 2);
    const int32_t eastMargin = ReadU16(margins + 4), northMargin = ReadU16(margins + 6);
    m_bits.Attach(m_in.Rest(), m_in.Left());
    const int c = static_cast<int>(m_bits.ReadBits(4));
    // Stored west first, while SetSides takes south first. These are the plain intermediate
    // counts.
    const int64_t W = m_bits.ReadBits(c), S = m_bits.ReadBits(c), E = m_bits.ReadBits(c), N = m_bits.ReadBits(c);
    const int xBits = static_cast<int>(m_bits.ReadBits(4));
    const int yBits = static_cast<int>(m_bits.ReadBits(4));
    const bool xStep = m_bits.ReadBit();
    const bool yStep = m_bits.ReadBit();
    if (m_bits.Overrun() || !SetSides(S, E, N, W))
        return false;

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
    // Writes four values without a bounds check; SetSides has made sure that the pairs fill
    // exactly the border's part of the array.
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
        // Unscaled, unlike the border's x 1024, so a user of the array must tell the two apart by
        // borderCount.
        p[at++] = x;
        p[at++] = y;
    }
    for (int64_t v = 0; v < m_header.borderCount; v += 2) {
        float n[3];
        ReadNormal(n);
        PutPairNormal(v, n);
    }
    // One check is enough, as the values read since the last one aren't used as indices and the
    // array was sized beforehand.
    return !m_bits.Overrun();
}
