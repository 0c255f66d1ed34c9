#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One decoded grid of terrain heights, row after row from the south, west to
// east within a row; either 16-bit samples in half metres or float metres.
class ElevationGrid
{
public:
    // Grids larger than this are not tiles; their blocks are refused.
    static constexpr int64_t kMaxSamples = 1 << 20;

    ElevationGrid() { Reset(); }
    void Reset();

    // The height at a position inside the grid: bilinear between the four
    // surrounding samples, or the nearest one. False outside or without samples.
    bool Sample(double longitude, double latitude, bool interpolate, float* height) const;
    bool HasSamples() const { return width > 0 && (!halfMetres.empty() || !metres.empty()); }
    bool Is(int tileLevel, int tileX, int tileY) const { return level == tileLevel && x == tileX && y == tileY; }

    int32_t source;
    int32_t level;
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    double originLon;
    double originLat;
    double lonStep;
    double latStep;
    std::vector<int16_t> halfMetres;
    std::vector<float> metres;

    // The sample at (column, row) in metres; both must lie inside the grid.
    float At(int column, int row) const;
};

// Decodes a tile data block into grid, tagged with its identity. A block
// without an elevation grid, or a malformed one, leaves the grid empty.
void DecodeElevationTile(ElevationGrid& grid, int source, int level, int x, int y, const uint8_t* block,
                         size_t size);
