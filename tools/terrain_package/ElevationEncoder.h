#pragma once

#include <cstdint>
#include <vector>

// Writes elevation tiles: a tile data block ("ZR", content flags, one entry per
// flag bit, the grid header) with an elevation payload in one of the twelve
// encodings. Heights are metres, row after row from the south.

struct GridGeometry {
    int width;
    int height;
    double lonStep;
    double latStep;
    double originLon;
    double originLat;
};

constexpr int kElevationEncodings = 12;

// wide selects 32-bit deltas for encodings 9 and 10. Heights must suit the
// encoding: not negative for the unsigned ones (0-2, 6-8).
std::vector<uint8_t> EncodeElevationPayload(int encoding, int width, const std::vector<double>& metres,
                                            bool wide = false);
// A tile data block: the grid header when there is an elevation or normal-map
// payload, the mesh header, then the payloads. Flag bits of empty payloads
// and extraFlags get entries that point past the block.
struct TileBlock {
    GridGeometry grid{};
    std::vector<uint8_t> elevation;
    std::vector<uint8_t> normalMap;
    std::vector<uint8_t> meshHeader;
    std::vector<uint8_t> mesh;
    uint8_t extraFlags = 0;
};
std::vector<uint8_t> EncodeTileBlock(const TileBlock& block);
// contentFlags must hold bit 0; entries of the other bits point past the payload.
std::vector<uint8_t> EncodeElevationBlock(const GridGeometry& grid, const std::vector<uint8_t>& payload,
                                          uint8_t contentFlags = 0x01);
// How far a decoded height may lie from the encoded one, in metres.
double ElevationPrecision(int encoding, const std::vector<double>& metres);
