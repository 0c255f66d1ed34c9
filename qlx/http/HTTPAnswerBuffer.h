// HTTPAnswerBuffer, an answer of the HTTP clients kept in memory: a buffer
// that refuses any write that would take it past its limit, so that a
// server that sends without end (or a small compressed body that inflates
// without end) meets a clear refusal instead of filling the memory.
#pragma once

#include <cstdint>

#include "qlx/io/BaseBuffer.h"

class HTTPAnswerBuffer : public BaseBuffer {
public:
    // Far above any answer kept in memory by the system (service calls,
    // station reports, small files); downloads go to files, not here.
    static constexpr int64_t kDefaultLimit = int64_t(64) << 20;

    // Empty; the limit in bytes.
    explicit HTTPAnswerBuffer(int64_t limit);

    // Appends; false, nothing written, when the length would pass the
    // limit (then `isOverLimit`), or when growing failed.
    [[nodiscard]] bool write(const void* source, uint32_t count) override;

    int64_t limit() const { return limit_; }
    // A write was refused for the limit.
    bool isOverLimit() const { return overLimit_; }

private:
    const int64_t limit_;
    bool overLimit_ = false;
};
