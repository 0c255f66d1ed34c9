#pragma once

#include <cstdint>
#include <vector>

#include "terrain_engine/space/SpaceRecords.h"

class BlockContainer;
class CQRFile;
class SpaceUseList;
class TerrainSpace;
class TileFileCache;

// Tiles are small; a larger entry or file is not a tile.
constexpr int64_t kMaxTileBytes = 64 << 20;

// The selected entry's or the whole file's bytes into data (left empty when
// there are none or they cannot be read).
void ReadTileEntry(BlockContainer& container, std::vector<uint8_t>* data);
void ReadTileFile(CQRFile& file, std::vector<uint8_t>* data);

// The space of the first use after *cursor whose mask shares a bit with mask
// and that has a layer covering the tile with such a type; the cursor is left on
// the last use examined. Null when none.
TerrainSpace* FindCoveringSpace(SpaceUseList& uses, int level, int x, int y, uint32_t mask, szrLayerInfo* layer,
                                int* cursor);

// Where a tile's data comes from, besides the bytes themselves.
struct TileSource {
    int spaceId = -1;
    int sourceLevel = -1;
    int sourceX = -1;
    int sourceY = -1;
    float meshParameter = 0.0f;
};

// Finds the covering space and reads the tile's bytes into data (left empty when
// there are none). False when no space covers the tile or its names cannot be
// built. Without a cache the files are opened for this call only.
bool FetchTileData(SpaceUseList& uses, int level, int x, int y, uint32_t mask, TileSource* source,
                   std::vector<uint8_t>* data, int* cursor, TileFileCache* cache);
