#pragma once

#include <cstddef>
#include <vector>

// Vertices of three groups of three floats: position, normal and geographic
// group (longitude and latitude offsets from the tile centre, height). The
// interleaved layout keeps a vertex's nine floats together; the planar one
// holds all positions, then all normals, then all geographic groups. Both end
// with two zero floats.
class VertexArray
{
public:
    enum Group { kPosition = 0, kNormal = 1, kGeographic = 2 };

    void Allocate(int count, bool interleavedLayout);
    void Clear();
    bool Empty() const { return m_count == 0; }
    int Count() const { return m_count; }
    bool Interleaved() const { return m_interleaved; }
    // Rearranges a planar array into the interleaved layout.
    void Interleave();

    float* At(int vertex, Group group) { return m_floats.data() + Offset(vertex, group); }
    const float* At(int vertex, Group group) const { return m_floats.data() + Offset(vertex, group); }
    // The start of a group for a renderer: stride 36 bytes when interleaved, 12 when planar.
    const float* GroupStart(Group group) const { return m_count ? At(0, group) : nullptr; }

private:
    size_t Offset(int vertex, Group group) const
    {
        auto v = static_cast<size_t>(vertex);
        auto g = static_cast<size_t>(group);
        return m_interleaved ? 9 * v + 3 * g : 3 * (g * static_cast<size_t>(m_count) + v);
    }

    std::vector<float> m_floats;
    int m_count = 0;
    bool m_interleaved = true;
};
