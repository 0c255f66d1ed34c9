/*
 * Decodes a Huffman stream that carries its own tree. Unpack reads the tree into m_nodes; then,
 * unless it is a single leaf, BuildLookup turns it into m_lookup and DecodeSymbols reads on from
 * the bit where the tree ended. Nodes lie in pre-order with the root at index 0, and a symbol of
 * -1 marks an internal node. Tree and table live in the object and are overwritten by later calls,
 * so one object serves one Decode at a time.
 */
#include "terrain_engine/support/CQRTreeH.h"

#include <algorithm>

#include "terrain_engine/support/LittleEndian.h"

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

// The bits 1, 0 + A, 0 + B give root 0 with leaves 1 and 2, and take 1 + 9 + 9 = 19 bits.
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

void CQRTreeH::BuildLookup()
{
    // Nodes come in pre-order, so a node's depth and code are known before
    // its children are reached; -1 marks nodes below the table's reach.
    int depth[kMaxNodes];
    uint32_t code[kMaxNodes];
    std::fill(depth, depth + m_used, -1);
    depth[m_root] = 0;
    code[m_root] = 0;
    for (int i = m_root; i < m_used; ++i) {
        const int d = depth[i];
        if (d < 0)
            continue;
        const Node& node = m_nodes[i];
        if (node.symbol >= 0) {
            // The code's bits come first; every value of the bits after it maps to the leaf.
            const uint32_t entry = kLeaf | static_cast<uint32_t>(d) << 16 | static_cast<uint32_t>(node.symbol);
            // A leaf at depth 2 fills 2^9 = 512 entries; for code value 1 they are 1, 5, 9 and so
            // on.
            for (uint32_t rest = 0; rest < (1u << (kLookupBits - d)); ++rest)
                m_lookup[code[i] | rest << d] = entry;
        } else if (d == kLookupBits) {
            // The leaf bit is clear here, so DecodeSymbols takes the entry as the node to walk on
            // from.
            m_lookup[code[i]] = static_cast<uint32_t>(i);
        } else {
            depth[node.first] = depth[node.second] = d + 1;
            code[node.first] = code[i];
            // Bit d picks the child below depth d, as the stream is read least significant bit
            // first.
            code[node.second] = code[i] | 1u << d;
        }
    }
    // A second symbol whose code fits in the bits the first leaves (entries
    // below are read for their first symbol, which pairing keeps).
    for (uint32_t bits = 0; bits < (1u << kLookupBits); ++bits) {
        const uint32_t first = m_lookup[bits];
        const uint32_t length = first >> 16 & 0x0F;
        if (!(first & kLeaf) || length >= kLookupBits)
            continue;
        // The shifted index has zeros on top that are not stream bits, so a second code counts
        // only if it ends before them. After a 3-bit code, a 4-bit one pairs to length 7, while a
        // 9-bit one exceeds the 8 bits left.
        const uint32_t second = m_lookup[bits >> length];
        const uint32_t secondLength = second >> 16 & 0x0F;
        if ((second & kLeaf) && secondLength <= kLookupBits - length)
            m_lookup[bits] = first | kPair | (second & 0xFF) << 8 | (length + secondLength) << 20;
    }
}

bool CQRTreeH::DecodeSymbols(const uint8_t* data, size_t size, uint64_t start, int count, uint8_t* output,
                             uint64_t* end) const
{
    // Bits not yet used, least significant first; bytes past the end read as 0.
    uint64_t acc = 0;
    int bits = 0;
    size_t next = static_cast<size_t>(start / 8);
    auto refill = [&] {
        if (size >= 8 && next <= size - 8) {
            // Bits above the count may already be in acc, but they are the same stream bits, so
            // the OR leaves them unchanged. With 10 bits held, 6 bytes are added and 10 | 56 gives
            // 58.
            acc |= ReadU64(data + next) << bits;
            next += static_cast<size_t>((63 - bits) >> 3);
            bits |= 56;
        } else {
            for (; bits <= 56; bits += 8, ++next)
                acc |= static_cast<uint64_t>(next < size ? data[next] : 0) << bits;
        }
    };
    const uint64_t limit = static_cast<uint64_t>(size) * 8;
    // The stream position in bits. For start 19 the eight-byte fill moves next from 2 to 9 and
    // leaves 56 bits; dropping the 3 already used gives 9 * 8 - 53 = 19.
    auto consumed = [&] { return static_cast<uint64_t>(next) * 8 - static_cast<uint64_t>(bits); };
    refill();
    acc >>= start % 8;
    bits -= static_cast<int>(start % 8);
    constexpr uint64_t mask = (1u << kLookupBits) - 1;
    for (int i = 0; i < count;) {
        if (bits < kLookupBits)
            refill();
        const uint32_t entry = m_lookup[acc & mask];
        if (entry & kLeaf) {
            output[i++] = static_cast<uint8_t>(entry);
            int length = entry >> 16 & 0x0F;
            // When only one symbol is still wanted, the length stays that of the first code, so
            // the second is not counted as consumed.
            if ((entry & kPair) && i < count) {
                output[i++] = static_cast<uint8_t>(entry >> 8);
                length = entry >> 20 & 0x0F;
            }
            acc >>= length;
            bits -= length;
        } else {
            acc >>= kLookupBits;
            bits -= kLookupBits;
            int node = static_cast<int>(entry);
            while (m_nodes[node].symbol < 0) {
                if (bits == 0)
                    refill();
                node = acc & 1 ? m_nodes[node].second : m_nodes[node].first;
                acc >>= 1;
                --bits;
            }
            output[i++] = static_cast<uint8_t>(m_nodes[node].symbol);
        }
        // Codes that run past the end are a truncated stream.
        if (next > size && consumed() > limit)
            return false;
    }
    *end = consumed();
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
    uint64_t end = bits.Position();
    // A lone leaf has a code of no bits, so the symbols take nothing from the stream: its 9 tree
    // bits count as 2 bytes used.
    if (m_leaves == 1) {
        auto symbol = static_cast<uint8_t>(m_nodes[m_root].symbol);
        std::fill(output, output + count, symbol);
    } else {
        BuildLookup();
        if (!DecodeSymbols(data, size, bits.Position(), count, output, &end))
            return false;
    }
    const uint64_t used = end / 8 + (end % 8 ? 1 : 0);
    if (bytesUsed)
        *bytesUsed = static_cast<int>(used);
    return used != 0;
}
