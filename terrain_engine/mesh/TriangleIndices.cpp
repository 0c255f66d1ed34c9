/*
 * Stores a triangle list in the narrowest of three arrays that the vertex count allows; Allocate
 * fixes the width, and At and Put go by it, so callers handle plain 32-bit numbers.
 */
#include "terrain_engine/mesh/TriangleIndices.h"

void TriangleIndices::Allocate(int triangles, int vertexCount, int sixteenLimit)
{
    Clear();
    m_triangles = triangles > 0 ? triangles : 0;
    const size_t n = 3 * static_cast<size_t>(m_triangles);
    // Indices run to vertexCount - 1, so 256 vertices still fit a byte.
    if (vertexCount <= 256) {
        m_width = 8;
        m_8.assign(n, 0);
    } else if (vertexCount <= sixteenLimit) {
        m_width = 16;
        m_16.assign(n, 0);
    } else {
        m_width = 32;
        m_32.assign(n, 0);
    }
}

void TriangleIndices::Clear()
{
    m_8 = {};
    m_16 = {};
    m_32 = {};
    m_width = 0;
    m_triangles = 0;
}

uint32_t TriangleIndices::At(size_t i) const
{
    switch (m_width) {
    case 8:
        return m_8[i];
    case 16:
        return m_16[i];
    default:
        return m_32[i];
    }
}

void TriangleIndices::Put(size_t i, uint32_t vertex)
{
    switch (m_width) {
    case 8:
        // The vertex must be below the allocated count: the cast would turn 256 into 0.
        m_8[i] = static_cast<uint8_t>(vertex);
        break;
    case 16:
        m_16[i] = static_cast<uint16_t>(vertex);
        break;
    default:
        m_32[i] = vertex;
        break;
    }
}

void TriangleIndices::PutTriangle(int triangle, uint32_t a, uint32_t b, uint32_t c)
{
    const size_t at = 3 * static_cast<size_t>(triangle);
    Put(at, a);
    Put(at + 1, b);
    Put(at + 2, c);
}
