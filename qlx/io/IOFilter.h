// IOFilter, a stream that wraps another stream and transforms what passes
// through. The base forwards every operation to the wrapped stream; `skip` is
// the inherited default, so it reads through the filter itself.
#pragma once

#include <cstdint>

#include "qlx/io/IOAbstract.h"

class IOFilter : public IOAbstract {
public:
    // Retains the stream (not null) until the filter goes.
    explicit IOFilter(IOAbstract* stream);
    ~IOFilter() override;

    IOFilter(const IOFilter&) = delete;
    IOFilter& operator=(const IOFilter&) = delete;

    [[nodiscard]] bool read(void* destination, uint32_t& count) override;
    [[nodiscard]] bool write(const void* source, uint32_t count) override;
    [[nodiscard]] bool flush() override;
    [[nodiscard]] bool close() override;
    int64_t tell() override;
    [[nodiscard]] bool seek(int64_t position) override;
    int64_t size() override;

    IOAbstract* stream() const { return stream_; }

protected:
    // One read of at most count bytes from the wrapped stream: the bytes it
    // delivered, 0 when it failed. A read that breaks the contract (success
    // with no byte, or more bytes than asked) counts as failed, so a filter
    // never copies past its own buffers.
    uint32_t readWrapped(void* destination, uint32_t count);

    IOAbstract* stream_;
};
