/*
 * Opens a container file, looks an entry up by name in its sorted directory and reads that entry's
 * bytes. FindEntry drives the rest: it opens the file, or changes to another path, loads the
 * directory, searches it and selects the entry, after which ReadEntry reads on from the entry's
 * start. The file position, m_readCount and the selection belong together, so finish reading one
 * entry before finding the next.
 */
#include "terrain_engine/storage/BlockContainer.h"

#include <cstring>

#include "terrain_engine/support/EngineStrings.h"
#include "terrain_engine/support/LittleEndian.h"

namespace {

constexpr int64_t kTrailerSize = 16;

// strcmp of name against a record name that need not be terminated within width.
int CompareName(const char* name, const uint8_t* record, int width)
{
    for (int i = 0; i < width; ++i) {
        auto a = static_cast<unsigned char>(name[i]);
        unsigned char b = record[i];
        if (a != b)
            return a < b ? -1 : 1;
        if (a == 0)
            return 0;
    }
    // All width bytes matched and none was 0, so name has at least width characters and
    // name[width] can be read; the two are equal only if name ends there.
    return name[width] == 0 ? 0 : 1;
}

}  // namespace

const uint8_t* BlockContainer::BinarySearch(const char* name, const uint8_t* records, int count, int recordSize,
                                            int nameWidth)
{
    if (count < 1 || recordSize < 1 || !name || !records)
        return nullptr;
    auto record = [&](int index) { return records + static_cast<size_t>(index) * static_cast<size_t>(recordSize); };
    auto has = [&](int index) { return CompareName(name, record(index), nameWidth) == 0; };
    int lo = 0;
    int hi = count - 1;
    int mid = count / 2;
    for (;;) {
        // Only a single record gets here, as later rounds run only while hi - lo is 2 or more.
        if (lo == hi) {
            for (int index : {hi, lo, mid}) {
                if (has(index))
                    return record(index);
            }
            return nullptr;
        }
        int order = CompareName(name, record(mid), nameWidth);
        if (order == 0)
            return record(mid);
        // The tested record stays in the range instead of being stepped over, so the search has to
        // stop at two neighbours and try both. With 5 records and the name at index 3: mid 2 sends
        // lo to 2, then mid = (2 + 4) / 2 = 3 finds it.
        if (order > 0)
            lo = mid;
        else
            hi = mid;
        if (hi - lo >= 2) {
            mid = (lo + hi) / 2;
            continue;
        }
        if (has(hi))
            return record(hi);
        return has(lo) ? record(lo) : nullptr;
    }
}

bool BlockContainer::OpenContainer(const char* path)
{
    if (!m_file.Open(path))
        return false;
    int64_t size = m_file.Size();
    // Entry offsets are int32: a larger file is not a container.
    if (size < kTrailerSize || size > INT32_MAX) {
        m_file.Close();
        return false;
    }
    uint8_t trailer[kTrailerSize];
    m_file.SeekFromEnd(-kTrailerSize);
    if (m_file.Read(trailer, sizeof trailer) != sizeof trailer || std::memcmp(trailer, "BLK", 4) != 0
        || ReadI32(trailer + 4) != 0) {
        m_file.Close();
        return false;
    }
    int32_t width = ReadI32(trailer + 8);
    int32_t count = ReadI32(trailer + 12);
    // The width is bounded before it is used, and the directory size is worked out in 64 bits, so
    // a large count cannot wrap round and pass.
    if (width < 8 || width > kMaxNameWidth || count < 0
        || static_cast<int64_t>(count) * (width + 8) > size - kTrailerSize) {
        m_file.Close();
        return false;
    }
    // Members are set only after the checks, so a refused file leaves the object closed.
    m_open = true;
    m_path = path;
    m_fileSize = size;
    m_nameWidth = width;
    m_count = count;
    return true;
}

bool BlockContainer::FindEntry(const char* path, const char* name, bool keepDirectory)
{
    if (!path || !name)
        return false;
    if (m_open && StrCompare(m_path.c_str(), path) != 0)
        Close();
    if (!m_open && !OpenContainer(path))
        return false;
    // The same entry again needs no search: going back to its start lets it be read a second time.
    if (m_selected && m_selectedName == name) {
        m_file.SeekFromStart(m_entryOffset);
        m_readCount = 0;
        return true;
    }
    const int recordSize = m_nameWidth + 8;
    const size_t directorySize = static_cast<size_t>(m_count) * static_cast<size_t>(recordSize);
    if (m_directory.empty() && m_count != 0) {
        m_directory.resize(directorySize);
        m_file.SeekFromStart(m_fileSize - kTrailerSize - static_cast<int64_t>(directorySize));
        if (m_file.Read(m_directory.data(), directorySize) != directorySize) {
            m_directory.clear();
            return false;
        }
    }
    const uint8_t* record = BinarySearch(name, m_directory.data(), m_count, recordSize, m_nameWidth);
    bool found = false;
    if (record) {
        int32_t offset = ReadI32(record + m_nameWidth);
        int32_t size = ReadI32(record + m_nameWidth + 4);
        // An entry must lie inside the file.
        found = offset >= 0 && size >= 0 && static_cast<int64_t>(offset) + size <= m_fileSize;
        if (found) {
            m_selected = true;
            m_selectedName = name;
            m_entryOffset = offset;
            m_entrySize = size;
            m_readCount = 0;
            m_file.SeekFromStart(offset);
        }
    }
    // record points into m_directory, so its offset and size have to be taken out before this.
    if (!keepDirectory)
        m_directory.clear();
    return found;
}

size_t BlockContainer::ReadEntry(void* buffer, size_t n)
{
    if (!m_selected || n < 1)
        return 0;
    size_t left = static_cast<size_t>(m_entrySize - m_readCount);
    if (n > left)
        n = left;
    // All or nothing: a read that comes short counts as 0 bytes, not as a part.
    if (n == 0 || m_file.Read(buffer, n) != n)
        return 0;
    m_readCount += static_cast<int32_t>(n);
    return n;
}

void BlockContainer::CloseEntry()
{
    if (!m_selected)
        return;
    m_selectedName.clear();
    m_entrySize = 0;
    m_selected = false;
}

void BlockContainer::Close()
{
    if (!m_open)
        return;
    m_file.Close();
    m_open = false;
    m_selected = false;
    m_selectedName.clear();
    m_entrySize = 0;
    m_count = 0;
    m_fileSize = 0;
    m_nameWidth = 0;
    m_path.clear();
    m_directory.clear();
    // clear alone keeps the memory, so this asks for it back; the clear in FindEntry leaves it for
    // the next directory.
    m_directory.shrink_to_fit();
}
