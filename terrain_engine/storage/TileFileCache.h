#pragma once

#include <cstdint>

#include "terrain_engine/storage/BlockContainer.h"
#include "terrain_engine/support/CQRFile.h"

// Four open loose files and four open containers, replaced least recently used
// first. A cache belongs to one thread and takes no lock.
class TileFileCache
{
public:
    static constexpr int kSlots = 4;

    TileFileCache() = default;
    ~TileFileCache() { CloseAll(); }
    TileFileCache(const TileFileCache&) = delete;
    TileFileCache& operator=(const TileFileCache&) = delete;

    // The container at path with the named entry selected, or null.
    BlockContainer* GetOpenContainer(const char* path, const char* name);
    // The file at path positioned at its start, or null.
    CQRFile* GetOpenFile(const char* path);
    void CloseAll();

    const BlockContainer& ContainerSlot(int index) const { return m_containers[index]; }
    const CQRFile& FileSlot(int index) const { return m_files[index]; }

private:
    uint64_t Stamp() { return ++m_clock; }
    BlockContainer* FindIn(int slot, const char* path, const char* name);

    uint64_t m_clock = 0;  // 64 bits: a long-lived cache must not wrap
    uint64_t m_fileStamps[kSlots] = {};
    CQRFile m_files[kSlots];
    uint64_t m_containerStamps[kSlots] = {};
    BlockContainer m_containers[kSlots];
};
