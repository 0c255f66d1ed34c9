/*
 * Does the arithmetic of a tile grid whose columns merge towards the poles, and builds tile names
 * and file paths from it. TileMergeFactor holds the merge rule; positions, bounds and parents snap
 * a column down to a multiple of that factor, so a merged tile goes by its westernmost column.
 * ChildTiles applies the same rule as a step from one level to the next, so the two must change
 * together. Nothing here keeps state between calls.
 */
#include "terrain_engine/space/TileGrid.h"

#include <cmath>
#include <cstdio>

#include "terrain_engine/space/TerrainSpace.h"

double TileEdge(int level)
{
    return 11.25 / static_cast<double>(1 << level);
}

int TileRows(int level)
{
    return 16 << level;
}

// The factor starts as 4, 2 or 1 from the row's level 0 ancestor and doubles at each finer level
// where the ancestor row is listed. Level 2, row 62: 62 >> 2 = 15 gives 4, 62 >> 1 = 31 doubles it
// to 8, and 62 is not the last row, 63, so it stays 8.
int TileMergeFactor(int level, int row)
{
    if (level < 0 || level >= kLevelCount)
        return 1;
    int last = TileRows(level) - 1;
    int y = row < 0 ? 0 : (row > last ? last : row);
    int y0 = y >> level;
    int factor = (y0 == 0 || y0 == 15) ? 4 : (y0 == 1 || y0 == 2 || y0 == 13 || y0 == 14) ? 2 : 1;
    if (level >= 1) {
        int y1 = y >> (level - 1);
        if (y1 == 0 || y1 == 2 || y1 == 29 || y1 == 31)
            factor *= 2;
    }
    for (int i = 2; i <= level; ++i) {
        int yi = y >> (level - i);
        if (yi == 0 || yi == TileRows(i) - 1)
            factor *= 2;
    }
    return factor;
}

bool TileBounds(int level, int x, int y, double bounds[4])
{
    if (level < 0 || level >= kLevelCount)
        return false;
    int m = TileMergeFactor(level, y);
    int x0 = x - x % m;
    double e = TileEdge(level);
    bounds[0] = x0 * e - 180.0;
    bounds[1] = y * e - 90.0;
    bounds[2] = bounds[0] + m * e;
    bounds[3] = bounds[1] + e;
    return true;
}

bool TileFromLonLat(double longitude, double latitude, int level, int* x, int* y)
{
    double lon = longitude + 180.0;
    double lat = latitude + 90.0;
    // Written as negated ranges so that a NaN fails too. Longitude 180 is refused because it is
    // the meridian of -180, while latitude 90 is let in and its row pulled back below.
    if (!(lon >= 0.0 && lon < 360.0) || !(lat >= 0.0 && lat <= 180.0) || level < 0 || level >= kLevelCount)
        return false;
    double e = TileEdge(level);
    int column = static_cast<int>(lon / e);
    int row = static_cast<int>(lat / e);
    if (row >= TileRows(level))
        row = TileRows(level) - 1;
    int m = TileMergeFactor(level, row);
    *x = column - column % m;
    *y = row;
    return true;
}

bool ParentTile(int parentLevel, int* parentX, int* parentY, int level, int x, int y)
{
    if (parentLevel < 0 || parentLevel > level)
        return false;
    int shift = level - parentLevel;
    if (shift > 31)
        shift = 31;
    int py = y >> shift;
    int px = x >> shift;
    // The shifted column can fall inside a merged parent: level 5 (1000, 500) gives column 500 in
    // level 4 row 250, where 8 columns merge, so the parent is 496.
    int m = TileMergeFactor(parentLevel, py);
    *parentX = px - px % m;
    *parentY = py;
    return true;
}

// Child rows where the merge factor doubles get one child of twice the width, the others two.
// Below level 0 those are child rows 0, 2, 29 and 31, hence the wider test for y there.
int ChildTiles(int level, int x, int y, int width, int xs[4], int ys[4], int widths[4])
{
    if (level + 1 >= kLevelCount)
        return 0;
    bool lowerSingle;
    bool upperSingle;
    if (level == 0) {
        lowerSingle = y < 2;
        upperSingle = y >= 14;
    } else {
        lowerSingle = y == 0;
        upperSingle = y == TileRows(level) - 1;
    }
    int count = 0;
    for (int half = 0; half < 2; ++half) {
        int row = 2 * y + half;
        bool single = half == 0 ? lowerSingle : upperSingle;
        xs[count] = 2 * x;
        ys[count] = row;
        widths[count++] = single ? 2 * width : width;
        if (!single) {
            xs[count] = 2 * x + width;
            ys[count] = row;
            widths[count++] = width;
        }
    }
    return count;
}

std::string TileName(int level, int x, int y)
{
    // Two hex digits hold the columns of levels 0 to 3 (level 3 has 256), and each further four
    // levels need one digit more.
    static const char* const formats[] = {"%c_%02X_%02X", "%c_%03X_%03X", "%c_%04X_%04X", "%c_%05X_%05X"};
    char name[32];
    std::snprintf(name, sizeof name, formats[(level & 15) / 4], 'A' + (level & 15), static_cast<unsigned>(y),
                  static_cast<unsigned>(x));
    return name;
}

bool BuildTileFileNames(const TerrainSpace& space, int level, int x, int y, std::string* path,
                        std::string* entry, bool texture)
{
    path->clear();
    entry->clear();
    if (level < 0 || level >= space.LevelCount())
        return false;
    std::string result = space.Directory();
    std::string lastDirectory;
    // The innermost directory's name is kept for the container names below; it stays empty when no
    // level up to this one is a directory.
    for (int i = 0; i <= level; ++i) {
        if (!space.IsDirectoryLevel(i))
            continue;
        int ax = 0;
        int ay = 0;
        ParentTile(i, &ax, &ay, level, x, y);
        lastDirectory = TileName(i, ax, ay);
        result += lastDirectory + "/";
    }
    const std::string name = TileName(level, x, y);
    const std::string shortName = space.ShortName();
    const std::string extension = texture ? ".zrt" : ".zrz";
    if (space.IsAllLevelsContainer(level)) {
        result += shortName + "_LODS_" + lastDirectory + ".zrl";
        *entry = name + extension;
    } else if (space.IsLevelContainer(level)) {
        result += shortName + "_LOD_" + static_cast<char>('A' + level) + "_" + lastDirectory + ".zrl";
        *entry = name + extension;
    } else if (space.IsTileContainer(level)) {
        result += shortName + "_" + name + ".zrl";
        *entry = name + extension;
    } else {
        result += shortName + "_" + name + extension;
    }
    *path = std::move(result);
    return true;
}
