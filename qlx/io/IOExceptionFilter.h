// IOExceptionFilter turns failures of the wrapped stream into a thrown
// IOException, so that a reader or writer of nested values can stop deep
// inside one and catch the failure once, at its boundary.
//
// read, write, flush, close and seek throw on a false result and otherwise
// answer true; tell and size throw on a negative value. skip is the inherited
// default, so a failing read inside it throws too.
#pragma once

#include <cstdint>

#include "qlx/io/IOFilter.h"

class IOExceptionFilter : public IOFilter {
public:
    explicit IOExceptionFilter(IOAbstract* stream);

    [[nodiscard]] bool read(void* destination, uint32_t& count) override;
    [[nodiscard]] bool write(const void* source, uint32_t count) override;
    [[nodiscard]] bool flush() override;
    [[nodiscard]] bool close() override;
    int64_t tell() override;
    [[nodiscard]] bool seek(int64_t position) override;
    int64_t size() override;
};
