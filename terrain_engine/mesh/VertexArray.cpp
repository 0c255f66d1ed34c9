/*
 * Allocates, frees and reorders the vertex floats; interleaving a planar array copies it through a
 * second one, so pointers taken earlier no longer hold.
 */
#include "terrain_engine/mesh/VertexArray.h"

#include <cstring>

void VertexArray::Allocate(int count, bool interleavedLayout)
{
    m_count = count > 0 ? count : 0;
    m_interleaved = interleavedLayout;
    m_floats.assign(9 * static_cast<size_t>(m_count) + 2, 0.0f);
}

void VertexArray::Clear()
{
    m_floats.clear();
    m_floats.shrink_to_fit();
    m_count = 0;
}

void VertexArray::Interleave()
{
    if (m_interleaved)
        return;
    VertexArray interleaved;
    interleaved.Allocate(m_count, true);
    for (int v = 0; v < m_count; ++v) {
        // With 4 vertices, the normal of vertex 1 moves from float 15 to float 12.
        for (Group g : {kPosition, kNormal, kGeographic})
            std::memcpy(interleaved.At(v, g), At(v, g), 3 * sizeof(float));
    }
    *this = std::move(interleaved);
}
