/*
 * Decodes a mesh whose vertices carry their own positions and heights, so that no elevation grid
 * is needed. Read runs front to back: origin and steps, surface indices, side counts, field
 * widths, then the vertices, border pairs first and the interior after them. A vertex's place
 * decides which fields it has, and the reads must keep the exact order of the stream, since one
 * bit too many or too few shifts everything behind it.
 */
#include "terrain_engine/mesh/ExplicitMeshReader.h"

#include "terrain_engine/mesh/TileMesh.h"
#include "terrain_engine/space/TileGrid.h"

// Whole 12, fraction 51 and a set sign bit give -(12 + 51 / 255) = -12.2. A fraction of 255 adds a
// full 1, so 12 with 255 equals 13 with 0.
float ExplicitMeshReader::Coordinate(int bits)
{
    const bool negative = m_bits.ReadBit();
    const float whole = static_cast<float>(m_bits.ReadBits(bits));
    const float value = whole + static_cast<float>(m_bits.ReadBits(8)) / 255.0f;
    return negative ? -value : value;
}

// The 32 bits are signed: -256 puts the skirt a quarter of a step below the origin.
double ExplicitMeshReader::SkirtOffset(double origin, double step)
{
    return origin + static_cast<int32_t>(m_bits.ReadBits(32)) / 1024.0 * step;
}

bool ExplicitMeshReader::Read()
{
    if (!ReadOriginAndSteps() || !ReadIndices())
        return false;
    m_bits.Attach(m_in.Rest(), m_in.Left());
    const int c = static_cast<int>(m_bits.ReadBits(4));
    const int64_t s1 = m_bits.ReadBits(c), s2 = m_bits.ReadBits(c), s3 = m_bits.ReadBits(c);
    // The first three sides are stored as their count plus one, and the west side is what the
    // border leaves. With 32 border vertices and 4, 4, 4 stored, twice the west count is 32 - 2 -
    // 24 = 6, so each side has 3 intermediate vertices; an odd rest is refused.
    const int64_t westTwice = m_header.borderCount - 2 - 2 * (s1 + s2 + s3);
    if (m_bits.Overrun() || westTwice % 2 != 0 || !SetSides(s1 - 1, s2 - 1, s3 - 1, westTwice / 2))
        return false;
    const int xBits = static_cast<int>(m_bits.ReadBits(5));
    const int yBits = static_cast<int>(m_bits.ReadBits(5));
    const int zBits = static_cast<int>(m_bits.ReadBits(5));
    const int hBits = static_cast<int>(m_bits.ReadBits(5));
    m_gxBits = static_cast<int>(m_bits.ReadBits(5));
    m_gyBits = static_cast<int>(m_bits.ReadBits(5));
    const bool xStep = m_bits.ReadBit();
    const bool yStep = m_bits.ReadBit();

    double bounds[4];
    if (!TileBounds(m_mesh.level, m_mesh.x, m_mesh.y, bounds))
        return false;
    const double west = bounds[0], south = bounds[1], east = bounds[2], north = bounds[3];
    const double centreLon = (west + east) / 2, centreLat = (south + north) / 2;
    const double originLon = m_mesh.gridOriginLon, originLat = m_mesh.gridOriginLat;
    const double stepLon = m_mesh.gridStepLon, stepLat = m_mesh.gridStepLat;
    // Indices of the corner pairs' top vertices; 3 intermediate vertices on each side give 8, 16
    // and 24.
    const int64_t southEast = 2 * int64_t{m_mesh.southCount} + 2;
    const int64_t northEast = southEast + 2 * int64_t{m_mesh.eastCount} + 2;
    const int64_t northWest = northEast + 2 * int64_t{m_mesh.northCount} + 2;
    auto readGx = [&] { return originLon + m_bits.ReadBits(m_gxBits) * stepLon; };
    auto readGy = [&] { return originLat + m_bits.ReadBits(m_gyBits) * stepLat; };

    // The previous top, skirt and interior vertex, and the south-west skirt.
    double topLon = 0, topLat = 0, skirtLon = 0, skirtLat = 0, firstSkirtLon = 0, lon = 0, lat = 0;
    for (int64_t j = 0; j < m_header.vertexCount; ++j) {
        const int v = static_cast<int>(j);
        float* position = m_mesh.vertices.At(v, VertexArray::kPosition);
        for (int k = 0; k < 3; ++k)
            position[k] = Coordinate(k == 0 ? xBits : k == 1 ? yBits : zBits);
        const float height =
            position[2] + static_cast<float>(m_mesh.baseHeight) + 0.5f * static_cast<float>(m_bits.ReadBits(hBits));
        if (j >= m_header.borderCount) {
            const bool first = j == m_header.borderCount;
            // The flag bit exists only after the first interior vertex and when stepping is on, so
            // the order of these tests decides how many bits are consumed.
            if (first || !xStep || m_bits.ReadBit())
                lon = readGx();
            else
                lon += stepLon;
            if (first || !yStep || m_bits.ReadBit())
                lat = readGy();
        } else if (j % 2 == 0) {
            float normal[3];
            ReadNormal(normal);
            PutPairNormal(j, normal);
            if (j == 0) {
                topLon = west;
                topLat = south;
            } else if (j == southEast) {
                // Only one coordinate changes at a corner; the other still holds the edge just
                // followed.
                topLon = east;
            } else if (j == northEast) {
                topLat = north;
            } else if (j == northWest) {
                topLon = west;
            } else if (j < southEast || (j > northEast && j < northWest)) {
                topLon = readGx();
            } else {
                topLat = readGy();
            }
            lon = topLon;
            lat = topLat;
        } else {
            const int64_t top = j - 1;
            if (top == 0) {
                skirtLon = SkirtOffset(originLon, stepLon);
                skirtLat = SkirtOffset(originLat, stepLat);
                // Kept because the south side overwrites skirtLon, and the north-west corner needs
                // it again.
                firstSkirtLon = skirtLon;
            } else if (top == southEast) {
                skirtLon = SkirtOffset(originLon, stepLon);
            } else if (top == northEast) {
                skirtLat = SkirtOffset(originLat, stepLat);
            } else if (top == northWest) {
                skirtLon = firstSkirtLon;
            } else if (top < southEast || (top > northEast && top < northWest)) {
                skirtLon = topLon;
            } else {
                skirtLat = topLat;
            }
            lon = skirtLon;
            lat = skirtLat;
        }
        float* geographic = m_mesh.vertices.At(v, VertexArray::kGeographic);
        geographic[0] = static_cast<float>(lon - centreLon);
        geographic[1] = static_cast<float>(lat - centreLat);
        geographic[2] = height;
        if (m_bits.Overrun())
            return false;
    }
    return true;
}
