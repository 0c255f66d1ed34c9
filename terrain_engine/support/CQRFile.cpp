/*
 * Reads bytes from a stdio stream, held exactly while m_openForReading is set; without one, sizes,
 * positions and reads are 0 and seeks do nothing.
 */
#include "terrain_engine/support/CQRFile.h"

#include "terrain_engine/support/EngineStrings.h"

CQRFile::~CQRFile()
{
    Close();
}

int CQRFile::Open(const char* path)
{
    // Closing first means that a null path or a failed open also leaves the object closed.
    Close();
    if (!path)
        return 0;
    m_stream = std::fopen(NormalisePath(path).c_str(), "rb");
    if (m_stream) {
        m_openForReading = true;
        // Kept as given, not normalised: TileFileCache compares it with the caller's text.
        m_path = path;
    }
    return IsOpen();
}

void CQRFile::Close()
{
    if (!m_stream)
        return;
    std::fclose(m_stream);
    m_stream = nullptr;
    m_path.clear();
    m_openForReading = false;
}

int64_t CQRFile::Size()
{
    if (!m_stream)
        return 0;
    // Measuring moves the position, so it is put back afterwards.
    off_t here = ftello(m_stream);
    fseeko(m_stream, 0, SEEK_END);
    off_t size = ftello(m_stream);
    fseeko(m_stream, here, SEEK_SET);
    return size < 0 ? 0 : size;
}

int64_t CQRFile::Tell()
{
    if (!m_stream)
        return 0;
    off_t here = ftello(m_stream);
    return here < 0 ? 0 : here;
}

void CQRFile::SeekFromStart(int64_t offset)
{
    if (m_stream)
        fseeko(m_stream, offset, SEEK_SET);
}

void CQRFile::SeekFromEnd(int64_t offset)
{
    if (m_stream)
        fseeko(m_stream, offset, SEEK_END);
}

size_t CQRFile::Read(void* buffer, size_t n)
{
    if (!m_openForReading || !buffer)
        return 0;
    // One item of n bytes, so a short read gives 0 and not a partial count.
    return std::fread(buffer, n, 1, m_stream) == 1 ? n : 0;
}
