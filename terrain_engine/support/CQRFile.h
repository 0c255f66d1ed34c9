#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// A file opened for reading bytes.
class CQRFile
{
public:
    CQRFile() = default;
    ~CQRFile();
    CQRFile(const CQRFile&) = delete;
    CQRFile& operator=(const CQRFile&) = delete;

    int Open(const char* path);
    void Close();
    int IsOpen() const { return m_openForReading ? 1 : 0; }
    const std::string& Path() const { return m_path; }

    // Sizes and positions are 64-bit: a file past 2 GiB must not wrap.
    int64_t Size();
    int64_t Tell();
    void SeekFromStart(int64_t offset);
    void SeekFromEnd(int64_t offset);
    // n when exactly n bytes were read, otherwise 0.
    size_t Read(void* buffer, size_t n);

private:
    bool m_openForReading = false;
    std::string m_path;
    FILE* m_stream = nullptr;
};
