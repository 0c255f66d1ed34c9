// Helpers shared by the tests of qlx/io (header only, not part of the library);
// TemporaryFolder for the tests of the base library comes with it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/testing/TemporaryFolder.h"
#include "qlx/io/IOAbstract.h"

// A stream over fixed input bytes that delivers at most `step` bytes per read
// and records every write call.
class ScriptedStream : public IOAbstract {
public:
    explicit ScriptedStream(std::string input = {}, uint32_t step = UINT32_MAX)
        : input_(std::move(input)), step_(step)
    {
    }

    bool read(void* destination, uint32_t& count) override
    {
        if (count == 0)
            return true;
        ++reads;
        std::size_t n = std::min<std::size_t>({count, step_, input_.size() - position_});
        if (lieAboutProgress || n == 0) {
            count = 0;
            return lieAboutProgress;
        }
        std::memcpy(destination, input_.data() + position_, n);
        position_ += n;
        count = static_cast<uint32_t>(n);
        return true;
    }

    bool write(const void* source, uint32_t count) override
    {
        if (failWrites)
            return false;
        writes.emplace_back(static_cast<const char*>(source), count);
        return true;
    }

    // Everything written, in order.
    std::string written() const
    {
        std::string all;
        for (const std::string& w : writes)
            all += w;
        return all;
    }
    std::size_t consumed() const { return position_; }

    std::vector<std::string> writes;
    int reads = 0;
    bool failWrites = false;
    // Breaks the read contract: success with no byte delivered.
    bool lieAboutProgress = false;

private:
    std::string input_;
    std::size_t position_ = 0;
    uint32_t step_;
};

inline std::string hexBytes(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        if (!hex.empty())
            hex += ' ';
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}
