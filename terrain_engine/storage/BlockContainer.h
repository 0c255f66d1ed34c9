#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "terrain_engine/support/CQRFile.h"

// Reader of a block container ("zrl"): entries anywhere in the file, then a
// directory of count records (name of W bytes, int32 offset, int32 size) sorted
// by name, then a 16-byte trailer "BLK\0", 0, W, count. Every size and offset
// is checked against the file, so a bad container finds nothing.
class BlockContainer
{
public:
    // Name widths beyond this are not containers of tile names.
    static constexpr int32_t kMaxNameWidth = 1024;

    BlockContainer() = default;
    ~BlockContainer() { Close(); }
    BlockContainer(const BlockContainer&) = delete;
    BlockContainer& operator=(const BlockContainer&) = delete;

    bool FindEntry(const char* path, const char* name, bool keepDirectory);
    int EntrySize() const { return m_selected ? m_entrySize : 0; }
    // Reads up to n bytes of the selected entry, never past its end; gives the count read.
    size_t ReadEntry(void* buffer, size_t n);
    void CloseEntry();
    void Close();
    bool IsOpen() const { return m_open; }
    const std::string& Path() const { return m_path; }
    const std::string& SelectedName() const { return m_selectedName; }

    // Halving search over count sorted records of recordSize bytes whose names
    // are at most nameWidth bytes; null when absent.
    static const uint8_t* BinarySearch(const char* name, const uint8_t* records, int count, int recordSize,
                                       int nameWidth);

private:
    bool OpenContainer(const char* path);

    std::string m_path;
    int32_t m_count = 0;
    int64_t m_fileSize = 0;
    int32_t m_nameWidth = 0;
    bool m_open = false;
    bool m_selected = false;
    std::string m_selectedName;
    int32_t m_entryOffset = 0;
    int32_t m_readCount = 0;
    int32_t m_entrySize = 0;
    CQRFile m_file;
    std::vector<uint8_t> m_directory;
};
