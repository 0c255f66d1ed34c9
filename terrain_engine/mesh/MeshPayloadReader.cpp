/*
 * Reads and checks the parts that both mesh decoders need and writes them into the mesh. A decoder
 * calls ReadOriginAndSteps and ReadIndices in that order, both of which advance m_in, then
 * attaches m_bits to what is left for the side counts and normals. SetSides must accept the side
 * counts before vertices are placed, because the layout of the border rests on them.
 */
#include "terrain_engine/mesh/MeshPayloadReader.h"

#include <cmath>
#include <cstring>

#include "terrain_engine/mesh/TileMesh.h"
#include "terrain_engine/support/EngineStrings.h"
#include "terrain_engine/support/LittleEndian.h"

bool MeshPayloadReader::ReadOriginAndSteps()
{
    m_mesh.gridOriginLon = ReadF64Checked();
    m_mesh.gridOriginLat = ReadF64Checked();
    double stepLon = ReadF64Checked();
    // A negative longitude step stands for both axes and no latitude step follows: -0.01 gives
    // 0.01 for each.
    double stepLat = stepLon < 0 ? -stepLon : ReadF64Checked();
    m_mesh.gridStepLon = std::fabs(stepLon);
    m_mesh.gridStepLat = stepLat;
    // Positions divide by the steps; both must be usable.
    return m_in.ok && std::isfinite(m_mesh.gridOriginLon) && std::isfinite(m_mesh.gridOriginLat)
           && m_mesh.gridStepLon > 0 && std::isfinite(m_mesh.gridStepLon) && m_mesh.gridStepLat > 0
           && std::isfinite(m_mesh.gridStepLat);
}

double MeshPayloadReader::ReadF64Checked()
{
    const uint8_t* p = m_in.Take(8);
    return p ? ReadF64(p) : 0.0;
}

bool MeshPayloadReader::ReadIndices()
{
    const int64_t surface = m_header.triangleCount - m_header.skirtCount;
    const int w = BitWidth(m_header.vertexCount - 1);
    // 41 vertices take 6 bits an index, so 32 surface triangles need 576 bits, or 72 bytes.
    if (static_cast<uint64_t>(surface) * 3 * w > static_cast<uint64_t>(m_in.Left()) * 8)
        return false;
    CQRBits bits;
    bits.Attach(m_in.Rest(), m_in.Left());
    for (int64_t i = 0; i < 3 * surface; ++i) {
        uint32_t index = bits.ReadBits(w);
        // Six bits reach 63, so a stored index can lie beyond 41 vertices.
        if (index >= m_header.vertexCount)
            return false;
        m_mesh.indices.Put(static_cast<size_t>(i), index);
    }
    // Moves m_in past the indices in whole bytes, so the next field starts on a byte boundary.
    return m_in.Take(static_cast<size_t>(bits.BytesUsed())) != nullptr;
}

bool MeshPayloadReader::SetSides(int64_t south, int64_t east, int64_t north, int64_t west)
{
    if (south < 0 || east < 0 || north < 0 || west < 0
        || 2 * (south + east + north + west + 4) != m_header.borderCount
        || m_header.skirtCount != m_header.borderCount)
        return false;
    const int S = m_mesh.southCount = static_cast<int32_t>(south);
    const int E = m_mesh.eastCount = static_cast<int32_t>(east);
    const int N = m_mesh.northCount = static_cast<int32_t>(north);
    m_mesh.westCount = static_cast<int32_t>(west);
    // South from pair 0, then east, north, and west closing on vertex 0.
    const int southEast = 2 * S + 2, northEast = southEast + 2 * E + 2, northWest = northEast + 2 * N + 2;
    // The strips follow the surface triangles, and each call returns how many triangles it wrote.
    int t = static_cast<int>(m_header.triangleCount - m_header.skirtCount);
    t += m_mesh.AddSideStrip(t, 0, S, southEast);
    t += m_mesh.AddSideStrip(t, southEast, E, northEast);
    t += m_mesh.AddSideStrip(t, northEast, N, northWest);
    m_mesh.AddSideStrip(t, northWest, m_mesh.westCount, 0);
    return true;
}

float MeshPayloadReader::SignedSeventh()
{
    bool negative = m_bits.ReadBit();
    float value = static_cast<float>(m_bits.ReadBits(7)) / 127.0f;
    return negative ? -value : value;
}

void MeshPayloadReader::ReadNormal(float normal[3])
{
    for (int c = 0; c < 3; ++c)
        normal[c] = SignedSeventh();
    float length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    // A zero vector can't be scaled to length 1; dividing by its length would give NaN.
    if (length > 0) {
        for (int c = 0; c < 3; ++c)
            normal[c] /= length;
    } else {
        normal[0] = normal[1] = 0.0f;
        normal[2] = 1.0f;
    }
}

void MeshPayloadReader::PutPairNormal(int64_t top, const float normal[3])
{
    for (int k = 0; k < 2; ++k)
        std::memcpy(m_mesh.vertices.At(static_cast<int>(top) + k, VertexArray::kNormal), normal, 3 * sizeof(float));
}
