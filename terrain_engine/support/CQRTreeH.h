#pragma once

#include <cstddef>
#include <cstdint>

#include "terrain_engine/support/CQRBits.h"

// A Huffman decoding tree stored as a bit stream: pre-order, bit 1 for an
// internal node (first subtree, then second), bit 0 for a leaf followed by its
// 8-bit symbol. Trees are built without recursion and hold at most the 511
// nodes of a full byte alphabet; anything larger is not a valid tree.
// Symbols are decoded through a table of the next kLookupBits bits, which
// gives two symbols at once where both codes fit; a longer code continues from
// the node the table gives, bit by bit.
class CQRTreeH
{
public:
    static constexpr int kMaxNodes = 511;
    static constexpr int kLookupBits = 11;

    // Decodes count symbols of the stream in data (tree first) into output and
    // writes the bytes consumed; false on a malformed or truncated stream.
    bool Decode(const uint8_t* data, size_t size, int count, uint8_t* output, int* bytesUsed);

private:
    struct Node {
        int first;
        int second;
        int symbol;
    };

    bool Unpack(CQRBits& bits);
    int AppendNode(int parent, bool isFirstChild);
    void BuildLookup();
    bool DecodeSymbols(const uint8_t* data, size_t size, uint64_t start, int count, uint8_t* output,
                       uint64_t* end) const;

    // An entry is one or two symbols (kLeaf set): the first in bits 0-7 with
    // its code length in bits 16-19, the second (kPair set) in bits 8-15 with
    // both codes' length in bits 20-23. Otherwise it is the node reached after
    // kLookupBits bits.
    static constexpr uint32_t kLeaf = 1u << 31;
    static constexpr uint32_t kPair = 1u << 30;

    Node m_nodes[kMaxNodes];
    int m_root = -1;
    int m_used = 0;
    int m_leaves = 0;
    uint32_t m_lookup[1 << kLookupBits];
};
