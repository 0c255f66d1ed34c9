/*
 * Turns a byte sequence into a Huffman stream by merging the two lightest nodes until a single
 * root is left. The nodes sit in one vector and refer to their children by index. Serialise writes
 * the tree and fills the code table in the same walk, so it has to run before the symbols are
 * coded.
 */
#include "tools/terrain_package/HuffmanEncoder.h"

#include <array>
#include <queue>

#include "tools/terrain_package/ByteWriter.h"

namespace {

struct Node {
    int first = -1;
    int second = -1;
    int symbol = -1;
};

void Serialise(const std::vector<Node>& nodes, int index, std::vector<int>& path,
               std::array<std::vector<int>, 256>& codes, BitWriter& out)
{
    const Node& node = nodes[static_cast<size_t>(index)];
    if (node.symbol >= 0) {
        out.Bit(0);
        out.Bits(static_cast<uint32_t>(node.symbol), 8);
        codes[static_cast<size_t>(node.symbol)] = path;
        return;
    }
    out.Bit(1);
    path.push_back(0);
    Serialise(nodes, node.first, path, codes, out);
    path.back() = 1;
    Serialise(nodes, node.second, path, codes, out);
    path.pop_back();
}

}  // namespace

std::vector<uint8_t> EncodeHuffman(const std::vector<uint8_t>& symbols)
{
    std::array<uint64_t, 256> counts{};
    for (uint8_t s : symbols)
        ++counts[s];
    std::vector<Node> nodes;
    using Entry = std::pair<uint64_t, int>;  // weight, node
    // Equal weights are ordered by node index, so the same input gives the same tree.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
    for (int s = 0; s < 256; ++s) {
        if (counts[static_cast<size_t>(s)]) {
            nodes.push_back({-1, -1, s});
            queue.push({counts[static_cast<size_t>(s)], static_cast<int>(nodes.size()) - 1});
        }
    }
    // Empty input still needs a root, so it becomes a lone leaf for symbol 0.
    if (queue.empty()) {
        nodes.push_back({-1, -1, 0});
        queue.push({0, 0});
    }
    while (queue.size() > 1) {
        Entry a = queue.top();
        queue.pop();
        Entry b = queue.top();
        queue.pop();
        // For the symbols 5, 5, 9 the 9 is lighter and comes out first, so 9 gets code 0 and 5
        // gets code 1.
        nodes.push_back({a.second, b.second, -1});
        queue.push({a.first + b.first, static_cast<int>(nodes.size()) - 1});
    }
    BitWriter out;
    std::array<std::vector<int>, 256> codes;
    std::vector<int> path;
    int root = queue.top().second;
    Serialise(nodes, root, path, codes, out);
    if (nodes[static_cast<size_t>(root)].symbol < 0) {
        for (uint8_t s : symbols) {
            for (int bit : codes[s])
                out.Bit(bit);
        }
    }
    return out.bytes;
}
