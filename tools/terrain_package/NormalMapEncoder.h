#pragma once

#include <cstdint>
#include <vector>

// Normal-map payloads of tile data blocks from unit vectors (x, y, z per
// sample, row after row): encoding 2 (signed bytes), 3 (floats) or 4 (angle
// pairs in degrees).
std::vector<uint8_t> EncodeNormalMapPayload(int encoding, const std::vector<float>& vectors);
