#pragma once

#include <string>
#include <vector>

#include "tools/map_package/GeoBox.h"

// The map's square tile grid: a level code gives the tile span, tiles are
// aligned on multiples of it from longitude 0 and latitude 0, and each tile is
// stored under a path made from its key.
class TileGrid {
public:
    static constexpr int kTileSize = 512;

    struct Tile {
        int code;
        double west;
        double south;
        GeoBox box() const;
    };

    // Edge of a tile in degrees: code / 16 from code 1 up, 1/32 for 0, 1/64 for -1.
    static double span(int code);
    // "code_west_south", the longitude wrapped into [-180, 180).
    static std::string key(const Tile& tile);
    // "/L/B/key.extension", L and B the key's longitude and latitude
    // truncated toward zero.
    static std::string storedPath(const Tile& tile, const std::string& extension);
    // Every tile of the level that overlaps the box, west to east, south to north.
    static std::vector<Tile> tilesCovering(int code, const GeoBox& box);
};
