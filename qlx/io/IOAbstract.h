// IOAbstract, the byte-stream interface of the base library.
//
// Files, buffers, sockets, filters and packet queues implement `read` and
// `write` and may override the other six stream operations. Every stream
// inherits exact reads, delimited reads, copying and the formatted binary
// reader and writer. Failures are false results, never exceptions; a stream
// keeps whatever it already consumed or produced. No lock: one thread at a time.
//
// Contract of `read` for every implementation: a request of zero bytes
// succeeds; a successful read of a non-zero request delivers at least one
// byte and never more than asked (the loops below treat anything else as a
// failure rather than spin or overrun).
#pragma once

#include <cstdint>

#include "qlx/core/BaseObject.h"

class BaseBuffer;
class BaseString;

class IOAbstract : public BaseObject {
public:
    IOAbstract() = default;

    // ---- the stream operations ----------------------------------------------
    // count: in, the bytes wanted; out, the bytes delivered.
    [[nodiscard]] virtual bool read(void* destination, uint32_t& count) = 0;
    [[nodiscard]] virtual bool write(const void* source, uint32_t count) = 0;
    // Default: true.
    [[nodiscard]] virtual bool flush();
    // Default: reads and discards exactly count bytes, in blocks of 16384;
    // false as soon as a read fails.
    [[nodiscard]] virtual bool skip(uint32_t count);
    // Default: true.
    [[nodiscard]] virtual bool close();
    // Default: -1 (not available).
    virtual int64_t tell();
    // Default: false.
    [[nodiscard]] virtual bool seek(int64_t position);
    // Default: -1 (not available).
    virtual int64_t size();

    // ---- operations every stream inherits ------------------------------------
    // Repeats `read` for the bytes still missing until count bytes arrived;
    // false as soon as a read fails (what arrived stays in the destination).
    [[nodiscard]] bool readFully(void* destination, uint32_t count);
    // Empties the buffer, then reads one byte at a time until the buffer ends
    // with the delimiter (which stays in it). An empty delimiter gives true at
    // once. False when a read fails, or once the buffer holds maximumLength
    // bytes without ending with the delimiter.
    [[nodiscard]] bool readUntil(const char* delimiter, BaseBuffer* buffer, uint32_t maximumLength);
    // Copies count bytes from the source into this stream: reads of at most
    // 1024 bytes, each followed by one write of exactly what it delivered.
    [[nodiscard]] bool copyFrom(IOAbstract* source, uint32_t count);
    // One write of the buffer's bytes (false for null).
    [[nodiscard]] bool writeBuffer(const BaseBuffer* buffer);
    // One write of the string's bytes, without the terminator (false for null).
    [[nodiscard]] bool writeString(const BaseString* string);

    // Formatted binary fields. byteOrder 1: least significant byte first; any
    // other value: most significant first (fixed-width codes only).
    //   1 C c   1 byte   (value: int, its low byte)
    //   2 S s   2 bytes  (value: int, its low 16 bits)
    //   4 I i   4 bytes  (value: int)
    //   f       4 bytes  (value: double, stored as a float's bits)
    //   8 L l   8 bytes  (value: int64_t / uint64_t)
    //   F       8 bytes  (value: double, its bits)
    //   V       1-10 bytes, ULEB128 (value: uint64_t)
    //   v       1-10 bytes, sign and magnitude folded, then ULEB128 (value: int64_t)
    //   n       one zero byte written; one byte read and dropped (no argument)
    //   [x]     a group: an int count, then (unless x is n) the address of the
    //           first element; the code x is applied count times to elements of
    //           its width (V and v: 8-byte words)
    // Every other character is ignored. readFormat takes one destination address
    // per value and stores the raw bytes (no sign extension); it returns false
    // at the first failing read, writeFormat at the first failing write.
    // A ULEB128 value longer than 10 bytes is refused (false).
    [[nodiscard]] bool readFormat(int byteOrder, const char* format, ...);
    [[nodiscard]] bool writeFormat(int byteOrder, const char* format, ...);

private:
    // One value of a code, to and from the stream, as its 64 raw bits.
    [[nodiscard]] bool writeValue(int byteOrder, char code, uint64_t bits);
    [[nodiscard]] bool readValue(int byteOrder, char code, uint64_t& bits);
    [[nodiscard]] bool writeUnsignedVarint(uint64_t value);
    [[nodiscard]] bool readUnsignedVarint(uint64_t& value);
};
