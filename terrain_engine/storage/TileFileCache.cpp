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

BlockContainer* TileFileCache::GetOpenContainer(const char* path, const char* name)
{
    if (!path || !name)
        return nullptr;
    int oldest = -1;
    int freeSlot = -1;
    for (int i = 0; i < kSlots; ++i) {
        if (!m_containers[i].IsOpen()) {
            freeSlot = i;
            continue;
        }
        if (StrCompare(m_containers[i].Path().c_str(), path) == 0)
            return FindIn(i, path, name);
        if (oldest < 0 || m_containerStamps[i] < m_containerStamps[oldest])
            oldest = i;
    }
    return FindIn(freeSlot >= 0 ? freeSlot : oldest, path, name);
}

CQRFile* TileFileCache::GetOpenFile(const char* path)
{
    if (!path)
        return nullptr;
    int oldest = -1;
    int freeSlot = -1;
    for (int i = 0; i < kSlots; ++i) {
        if (!m_files[i].IsOpen()) {
            freeSlot = i;
            continue;
        }
        if (StrCompare(m_files[i].Path().c_str(), path) == 0) {
            m_fileStamps[i] = Stamp();
            m_files[i].SeekFromStart(0);
            return &m_files[i];
        }
        if (oldest < 0 || m_fileStamps[i] < m_fileStamps[oldest])
            oldest = i;
    }
    int slot = freeSlot >= 0 ? freeSlot : oldest;
    m_fileStamps[slot] = Stamp();
    if (freeSlot < 0)
        m_files[slot].Close();
    return m_files[slot].Open(path) ? &m_files[slot] : nullptr;
}

void TileFileCache::CloseAll()
{
    m_clock = 0;
    for (int i = 0; i < kSlots; ++i) {
        m_fileStamps[i] = 0;
        m_containerStamps[i] = 0;
        m_files[i].Close();
        m_containers[i].Close();
    }
}
