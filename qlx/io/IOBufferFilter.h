// IOBufferFilter, read and write buffering over another stream.
//
// Reads are served from a read buffer refilled with one wrapped read of up to
// the read size; a request of at least the read size, met with an empty
// buffer, goes straight to the wrapped stream. Writes gather in a write buffer
// that goes out whole when full; a write of at least the write size, met with
// nothing pending, goes straight out. A size of 0 turns buffering off in that
// direction. close does not write pending bytes: callers flush first.
#pragma once

#include <cstdint>
#include <memory>

#include "qlx/io/IOFilter.h"

class IOBufferFilter : public IOFilter {
public:
    IOBufferFilter(IOAbstract* stream, uint32_t readSize, uint32_t writeSize);

    // Completes the request or fails; at the end of the wrapped stream it
    // reports the bytes served so far (true when there were any).
    [[nodiscard]] bool read(void* destination, uint32_t& count) override;
    [[nodiscard]] bool write(const void* source, uint32_t count) override;
    // Writes the pending bytes (a zero-byte write when none), then flushes the
    // wrapped stream.
    [[nodiscard]] bool flush() override;

private:
    std::unique_ptr<uint8_t[]> readBuffer_;
    std::unique_ptr<uint8_t[]> writeBuffer_;
    uint32_t readCursor_ = 0;
    uint32_t readSize_;
    uint32_t writeSize_;
    uint32_t readAvailable_ = 0;
    uint32_t writePending_ = 0;
};
