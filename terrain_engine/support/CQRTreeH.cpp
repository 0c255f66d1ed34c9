#include "terrain_engine/support/CQRTreeH.h"

int CQRTreeH::AppendNode(int parent, bool isFirstChild)
{
    if (m_used == kMaxNodes)
        return -1;
    int index = m_used++;
    m_nodes[index] = {-1, -1, -1};
    if (parent < 0)
        m_root = index;
    else if (isFirstChild)
        m_nodes[parent].first = index;
    else
        m_nodes[parent].second = index;
    return index;
}

bool CQRTreeH::Unpack(CQRBits& bits)
{
    m_root = -1;
    m_used = 0;
    m_leaves = 0;
    // Pending child slots, the first child's on top, so that nodes come in pre-order.
    struct Slot {
        int parent;
        bool isFirstChild;
    };
    Slot pending[kMaxNodes + 1];
    int depth = 0;
    pending[depth++] = {-1, true};
    while (depth > 0) {
        Slot slot = pending[--depth];
        int node = AppendNode(slot.parent, slot.isFirstChild);
        if (node < 0)
            return false;
        if (bits.ReadBit()) {
            if (depth + 2 > kMaxNodes + 1)
                return false;
            pending[depth++] = {node, false};
            pending[depth++] = {node, true};
        } else {
            m_nodes[node].symbol = static_cast<int>(bits.ReadBits(8));
            ++m_leaves;
        }
        if (bits.Overrun())
            return false;
    }
    return true;
}

bool CQRTreeH::Decode(const uint8_t* data, size_t size, int count, uint8_t* output, int* bytesUsed)
{
    if (bytesUsed)
        *bytesUsed = 0;
    if (count < 1 || !output || !data)
        return false;
    CQRBits bits;
    bits.Attach(data, size);
    if (!Unpack(bits))
        return false;
    if (m_leaves == 1) {
        auto symbol = static_cast<uint8_t>(m_nodes[m_root].symbol);
        for (int i = 0; i < count; ++i)
            output[i] = symbol;
    } else {
        for (int i = 0; i < count; ++i) {
            int node = m_root;
            while (m_nodes[node].symbol < 0)
                node = bits.ReadBit() ? m_nodes[node].second : m_nodes[node].first;
            if (bits.Overrun())
                return false;
            output[i] = static_cast<uint8_t>(m_nodes[node].symbol);
        }
    }
    if (bytesUsed)
        *bytesUsed = bits.BytesUsed();
    return bits.BytesUsed() != 0;
}
