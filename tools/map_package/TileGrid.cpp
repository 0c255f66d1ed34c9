/*
 * Maps level codes to tile spans, tiles to their stored names, and boxes to the tiles that overlap
 * them. Tile edges are whole multiples of the span, and the stored folder is read back from the
 * key so that both agree.
 */
#include "tools/map_package/TileGrid.h"

#include <cmath>
#include <cstdio>

GeoBox TileGrid::Tile::box() const
{
    const double edge = span(code);
    return {west, south, west + edge, south + edge};
}

double TileGrid::span(int code)
{
    // Code 64 gives 4 degrees. Each span is a whole number of 64ths, which a double holds exactly.
    if (code >= 1)
        return code / 16.0;
    return code == 0 ? 1.0 / 32 : 1.0 / 64;
}

std::string TileGrid::key(const Tile& tile)
{
    // 180 becomes -180, while -180 stays as it is.
    const double lon = tile.west - 360 * std::floor((tile.west + 180) / 360);
    char text[64];
    // Four decimals shorten the finest edges, 1/64 to 0.0156, yet still tell neighbouring tiles
    // apart.
    std::snprintf(text, sizeof text, "%i_%.04f_%.04f", tile.code, lon, tile.south);
    return text;
}

std::string TileGrid::storedPath(const Tile& tile, const std::string& extension)
{
    const std::string name = key(tile);
    // The folder numbers are the key's texts read as numbers and truncated.
    const size_t first = name.find('_');
    const size_t second = name.find('_', first + 1);
    const long folderLon = std::lround(std::trunc(std::strtod(name.c_str() + first + 1, nullptr)));
    const long folderLat = std::lround(std::trunc(std::strtod(name.c_str() + second + 1, nullptr)));
    return "/" + std::to_string(folderLon) + "/" + std::to_string(folderLat) + "/" + name + "." + extension;
}

std::vector<TileGrid::Tile> TileGrid::tilesCovering(int code, const GeoBox& box)
{
    const double edge = span(code);
    // A box edge on a tile edge starts the next tile, which the box does not overlap.
    const long x0 = std::lround(std::floor(box.west / edge));
    // Exclusive end: with a span of 0.25, an east edge of 8.0 gives 32, so the last column is 31,
    // starting at 7.75.
    const long x1 = std::lround(std::ceil(box.east / edge));
    const long y0 = std::lround(std::floor(box.south / edge));
    const long y1 = std::lround(std::ceil(box.north / edge));
    std::vector<Tile> tiles;
    for (long y = y0; y < y1; ++y) {
        for (long x = x0; x < x1; ++x)
            tiles.push_back({code, static_cast<double>(x) * edge, static_cast<double>(y) * edge});
    }
    return tiles;
}
