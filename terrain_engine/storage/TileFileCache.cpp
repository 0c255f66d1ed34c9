/*
 * Keeps files and containers in fixed slots and hands them out by path, so that a few paths in
 * turn can share the cache. Both getters pick a slot with ChooseSlot and stamp it from one shared
 * clock; the stamps order the slots by last use. The pointers stay owned by the cache, and a later
 * request may give the slot to another path.
 */
#include "terrain_engine/storage/TileFileCache.h"

#include "terrain_engine/support/EngineStrings.h"

BlockContainer* TileFileCache::FindIn(int slot, const char* path, const char* name)
{
    m_containerStamps[slot] = Stamp();
    BlockContainer& container = m_containers[slot];
    if (container.FindEntry(path, name, true))
        return &container;
    // A file that is not a container is reused first.
    if (!container.IsOpen())
        m_containerStamps[slot] = 0;
    return nullptr;
}

namespace {

// The open slot holding path (found set), else the last closed slot, else the
// least recently stamped one (the first of equals).
template <typename Slot>
int ChooseSlot(const Slot (&slots)[TileFileCache::kSlots], const uint64_t (&stamps)[TileFileCache::kSlots],
               const char* path, bool* found, bool* isFree)
{
    int oldest = -1;
    int freeSlot = -1;
    *found = false;
    for (int i = 0; i < TileFileCache::kSlots; ++i) {
        if (!slots[i].IsOpen()) {
            freeSlot = i;
            continue;
        }
        if (StrCompare(slots[i].Path().c_str(), path) == 0) {
            *found = true;
            return i;
        }
        // With every slot open and stamps 7, 3, 9 and 5, slot 1 is chosen.
        if (oldest < 0 || stamps[i] < stamps[oldest])
            oldest = i;
    }
    *isFree = freeSlot >= 0;
    return *isFree ? freeSlot : oldest;
}

}  // namespace

BlockContainer* TileFileCache::GetOpenContainer(const char* path, const char* name)
{
    if (!path || !name)
        return nullptr;
    bool found = false;
    bool isFree = false;
    return FindIn(ChooseSlot(m_containers, m_containerStamps, path, &found, &isFree), path, name);
}

CQRFile* TileFileCache::GetOpenFile(const char* path)
{
    if (!path)
        return nullptr;
    bool found = false;
    bool isFree = false;
    int slot = ChooseSlot(m_files, m_fileStamps, path, &found, &isFree);
    m_fileStamps[slot] = Stamp();
    if (found) {
        // The previous user may have left the position anywhere.
        m_files[slot].SeekFromStart(0);
        return &m_files[slot];
    }
    if (!isFree)
        m_files[slot].Close();
    // A failed open leaves the slot closed, so a later miss can take it despite its fresh stamp.
    return m_files[slot].Open(path) ? &m_files[slot] : nullptr;
}

void TileFileCache::CloseAll()
{
    // The clock can restart only because every stamp goes back to 0 with it.
    m_clock = 0;
    for (int i = 0; i < kSlots; ++i) {
        m_fileStamps[i] = 0;
        m_containerStamps[i] = 0;
        m_files[i].Close();
        m_containers[i].Close();
    }
}
