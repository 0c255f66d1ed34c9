#pragma once

#include <cstdint>
#include <vector>

// A Huffman stream: the tree in pre-order (1 = internal node, 0 = leaf and its
// 8-bit symbol), then the code of every symbol (0 = first child). A stream of
// one distinct symbol is a lone leaf without codes.
std::vector<uint8_t> EncodeHuffman(const std::vector<uint8_t>& symbols);
