/*
 * Finds which attached space covers a tile and reads that tile's bytes from a loose file or a
 * container entry. FetchTileData takes the space from FindCoveringSpace, reports the source, has
 * the file names built, and reads through the cache or through files opened for the call. The
 * cursor carries the search across calls, so a caller can go on to the next covering space by
 * passing it back.
 */
#include "terrain_engine/storage/TileFetch.h"

#include <functional>

#include "terrain_engine/space/TerrainSpace.h"
#include "terrain_engine/space/TileGrid.h"
#include "terrain_engine/storage/BlockContainer.h"
#include "terrain_engine/storage/SpaceUseList.h"
#include "terrain_engine/storage/TileFileCache.h"

namespace {

void ReadBytes(int64_t size, std::vector<uint8_t>* data, const std::function<size_t(uint8_t*, size_t)>& read)
{
    data->clear();
    if (size <= 0 || size > kMaxTileBytes)
        return;
    data->resize(static_cast<size_t>(size));
    // A short read leaves nothing instead of a partial tile, so the entry or file has to stand at
    // its start when it comes in.
    if (read(data->data(), data->size()) != data->size())
        data->clear();
}

}  // namespace

void ReadTileEntry(BlockContainer& container, std::vector<uint8_t>* data)
{
    ReadBytes(container.EntrySize(), data, [&](uint8_t* to, size_t n) { return container.ReadEntry(to, n); });
}

void ReadTileFile(CQRFile& file, std::vector<uint8_t>* data)
{
    ReadBytes(file.Size(), data, [&](uint8_t* to, size_t n) { return file.Read(to, n); });
}

TerrainSpace* FindCoveringSpace(SpaceUseList& list, int level, int x, int y, uint32_t mask, szrLayerInfo* layer,
                                int* cursor)
{
    if (level < 0 || !cursor)
        return nullptr;
    CQRLock lock(list.useLock);
    for (size_t index = static_cast<size_t>(*cursor + 1); index < list.uses.size(); ++index) {
        // Moved before any test, so skipped uses count as examined. Starting at -1 with a match at
        // index 2, the cursor ends at 2 and the next call begins at 3.
        ++*cursor;
        const SpaceUse& use = list.uses[index];
        if (!use.space || !(use.mask & mask))
            continue;
        for (int i = 0; i < use.space->LayerCount(); ++i) {
            const SpaceLayer* candidate = use.space->Layer(i);
            if (candidate->Covers(level, x, y, mask)) {
                if (layer)
                    candidate->Describe(layer);
                return use.space;
            }
        }
    }
    return nullptr;
}

bool FetchTileData(SpaceUseList& uses, int level, int x, int y, uint32_t mask, TileSource* source,
                   std::vector<uint8_t>* data, int* cursor, TileFileCache* cache)
{
    data->clear();
    TileSource found;
    szrLayerInfo layer;
    TerrainSpace* space = FindCoveringSpace(uses, level, x, y, mask, &layer, cursor);
    if (!space) {
        if (source)
            *source = found;
        return false;
    }
    found.spaceId = space->Id();
    if (level < kMaxLevels) {
        found.sourceLevel = layer.sourceLevel[level];
        found.meshParameter = layer.meshParameter[level];
    }
    // A tile may have a coarser source level: for level 2 (70, 30) with source level 1 this gives
    // (35, 15). A source level finer than the tile has no single such tile, and both stay -1.
    if (found.sourceLevel >= 0 && !ParentTile(found.sourceLevel, &found.sourceX, &found.sourceY, level, x, y))
        found.sourceX = found.sourceY = -1;
    if (source)
        *source = found;

    std::string path;
    std::string entry;
    bool texture = (mask & kDataTexture) != 0;
    if (!BuildTileFileNames(*space, level, x, y, &path, &entry, texture))
        return false;
    if (cache) {
        if (!entry.empty()) {
            if (BlockContainer* container = cache->GetOpenContainer(path.c_str(), entry.c_str()))
                ReadTileEntry(*container, data);
        } else if (CQRFile* file = cache->GetOpenFile(path.c_str())) {
            ReadTileFile(*file, data);
        }
    } else if (!entry.empty()) {
        BlockContainer container;
        if (container.FindEntry(path.c_str(), entry.c_str(), false))
            ReadTileEntry(container, data);
    } else {
        CQRFile file;
        if (file.Open(path.c_str()))
            ReadTileFile(file, data);
    }
    // Missing or unreadable bytes still give true: the tile is covered, and empty data tells the
    // caller the rest.
    return true;
}
