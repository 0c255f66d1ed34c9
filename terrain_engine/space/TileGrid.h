#pragma once

#include <string>

class TerrainSpace;

// The fixed tile grid: 16 levels, level L with 16 x 2^L rows from latitude -90
// and 32 x 2^L columns from longitude -180; polar rows merge columns.

constexpr int kLevelCount = 16;

double TileEdge(int level);
int TileRows(int level);
int TileMergeFactor(int level, int row);
// west, south, east, north
bool TileBounds(int level, int x, int y, double bounds[4]);
bool TileFromLonLat(double longitude, double latitude, int level, int* x, int* y);
bool ParentTile(int parentLevel, int* parentX, int* parentY, int level, int x, int y);
// The children of (level, x, y) of width w; at most 4 written. Gives their count.
int ChildTiles(int level, int x, int y, int width, int xs[4], int ys[4], int widths[4]);
// "%c_%02X_%02X" ... "%c_%05X_%05X": the level's letter, the row, the column.
std::string TileName(int level, int x, int y);
// The file holding a tile's data and, for a container, the entry inside it
// (empty for a loose file).
bool BuildTileFileNames(const TerrainSpace& space, int level, int x, int y, std::string* path,
                        std::string* entry, bool texture);
