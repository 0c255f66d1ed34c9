// BaseBuffer, the growable byte container of the base library, and at the same
// time an in-memory stream: in append mode writers add at the end and readers
// consume from the read position, so it behaves as a queue.
//
// While there is a block, the byte after the last held byte is always 0 (the
// data reads as a NUL-terminated text) and position <= length. Only a failed
// first allocation leaves a buffer without a block (capacity 0, bytes() null).
// A growth that fails (allocation, or a length beyond 32 bits) leaves the
// data as it was and is reported: 0, null or false. No lock: one thread at a time.
#pragma once

#include <cstdint>
#include <cstdio>

#include "qlx/io/IOAbstract.h"

class BaseBuffer : public IOAbstract {
public:
    // Empty, a zero-filled block of 256 bytes.
    BaseBuffer();
    // Empty, a zero-filled block of capacity + 1 bytes.
    explicit BaseBuffer(uint32_t capacity);
    // A copy of count bytes (null bytes: empty) and the terminating 0.
    BaseBuffer(const void* bytes, uint32_t count);
    ~BaseBuffer() override;

    BaseBuffer(const BaseBuffer&) = delete;
    BaseBuffer& operator=(const BaseBuffer&) = delete;

    // ---- access -------------------------------------------------------------------
    char* bytes() { return data_; }
    const char* bytes() const { return data_; }
    uint32_t length() const { return length_; }
    uint32_t capacity() const { return capacity_; }
    // Off (the default): writes append. On: writes overwrite from the position.
    void setOverwrite(bool overwrite) { overwrite_ = overwrite; }

    // ---- stream operations ---------------------------------------------------------
    // Delivers min(wanted, length - position) bytes from the position; false
    // when none are left for a non-zero request.
    [[nodiscard]] bool read(void* destination, uint32_t& count) override;
    // Appends, or overwrites from the position and appends the rest (the
    // position then moves past the written bytes); false when growing failed.
    [[nodiscard]] bool write(const void* source, uint32_t count) override;
    // The position.
    int64_t tell() override;
    // Moves the position within 0 ... length; false otherwise.
    [[nodiscard]] bool seek(int64_t position) override;
    // The length.
    int64_t size() override;

    // ---- BaseObject ----------------------------------------------------------------
    // Same length and same bytes.
    bool isEqual(const BaseObject* other) const override;
    const char* className() const override;
    // A new buffer owned by the caller holding the same bytes (null when it
    // could not get its block).
    BaseBuffer* copy(int depth) const override;
    // Debug: hexDump of every byte; XML property list: "<data>", the hex dump,
    // "</data>"; JSON, quoted property list and raw: the bytes written as a
    // BaseString would write them; then the header line, with the length as
    // the entry count.
    BaseString* toString(uint32_t formatWord) const override;
    // Replaces the file with the buffer's bytes, whatever the format word (a
    // buffer's bytes are its file form). Written to a temporary file beside it
    // and renamed into place, so the file is either the old one or the whole
    // new one.
    [[nodiscard]] bool writeToFile(const BaseString* path, uint32_t formatWord) const override;

    // ---- own operations ------------------------------------------------------------
    // Grows when needed (at least doubling, at least 256 bytes) and copies the
    // bytes after the data. The new length; 0 when growing failed.
    uint32_t appendBytes(const void* bytes, uint32_t count);
    // The buffer, or null when growing failed.
    BaseBuffer* appendByte(uint8_t byte);
    // 0: back to a fresh 256-byte block; below the length: cut; above it: grown
    // to exactly length + 1 bytes when needed and zero-filled. The position
    // becomes min(position, length). False when growing failed (unchanged).
    bool setLength(uint32_t length);
    bool hasPrefix(const char* text) const;
    bool hasSuffix(const char* text) const;
    // The last occurrence of the pattern; its start is stored when index is
    // given. An empty pattern, or one longer than the data, is not found.
    bool lastIndexOfBytes(const void* pattern, uint32_t patternLength, uint32_t* index = nullptr) const;
    bool containsString(const char* text) const;
    // Searches the data from start (as a NUL-terminated text) for the delimiter
    // and for its next occurrence, and copies what lies between into the
    // destination: at most capacity - 1 bytes, always NUL-terminated when
    // capacity is not 0. capacity receives the number of bytes copied.
    void copyBetweenDelimiters(const char* delimiter, char* destination, uint32_t& capacity, uint32_t start) const;
    // Writes the first min(length, count) bytes to the file when one is given
    // and removes them from the front. False, with the buffer unchanged, when
    // the file write falls short.
    [[nodiscard]] bool flushToFile(std::FILE* file, uint32_t count);
    // The sum of the bytes as unsigned values.
    uint32_t byteSum() const;
    // Appends the whole content of the file; false when it cannot be opened or
    // read, or the buffer cannot grow.
    [[nodiscard]] bool readFile(const BaseString* path);
    // A new pool-owned buffer: data[0, start), the bytes, data[start + count,
    // length). Null when start >= length.
    BaseBuffer* bufferByReplacingRange(uint32_t start, uint32_t count, const void* bytes, uint32_t byteCount) const;
    // A new pool-owned buffer with every occurrence of the pattern replaced,
    // left to right without overlap (an empty pattern: an unchanged copy).
    BaseBuffer* bufferByReplacingOccurrences(const void* pattern, uint32_t patternLength, const void* replacement,
                                             uint32_t replacementLength) const;
    // A new pool-owned text: "BUFFER (", then the first `count` bytes (at
    // most the length) as "%02x ", with a line break and two spaces before
    // every sixteenth byte from the first on, then ")\n".
    BaseString* hexDump(uint32_t count) const;

private:
    // Makes room for `needed` bytes (data and terminator) by the growth rule;
    // false when it cannot.
    bool reserve(uint64_t needed);
    // Resizes the block to exactly `size` bytes; false (block unchanged) when it cannot.
    bool resizeBlock(uint64_t size);

    char* data_ = nullptr;
    uint32_t capacity_ = 0;
    uint32_t length_ = 0;
    uint32_t position_ = 0;
    bool overwrite_ = false;
};
