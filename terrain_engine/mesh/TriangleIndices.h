#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Three vertex indices per triangle in the narrowest of 8, 16 or 32 bits that
// the vertex count allows; exactly one of the three arrays is in use, so a
// renderer can't read a large mesh with indices too narrow for it.
class TriangleIndices
{
public:
    // 8 bits up to 256 vertices, 16 bits up to sixteenLimit, 32 bits above.
    void Allocate(int triangles, int vertexCount, int sixteenLimit);
    void Clear();
    int Width() const { return m_width; }
    int Triangles() const { return m_triangles; }
    uint32_t At(size_t i) const;
    void Put(size_t i, uint32_t vertex);
    void PutTriangle(int triangle, uint32_t a, uint32_t b, uint32_t c);

    const uint8_t* Bytes() const { return m_width == 8 ? m_8.data() : nullptr; }
    const uint16_t* Shorts() const { return m_width == 16 ? m_16.data() : nullptr; }
    const uint32_t* Words() const { return m_width == 32 ? m_32.data() : nullptr; }

private:
    std::vector<uint8_t> m_8;
    std::vector<uint16_t> m_16;
    std::vector<uint32_t> m_32;
    int m_width = 0;
    int m_triangles = 0;
};
