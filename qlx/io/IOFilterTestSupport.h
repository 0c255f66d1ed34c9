// Helpers shared by the tests of the stream filters and packet queues (header
// only, not part of the library).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <string>

#include "qlx/io/BaseBuffer.h"
#include "qlx/io/IOAbstract.h"
#include "qlx/testing/BaseStringText.h"

// A stream whose eight operations answer the results set on it and count
// their calls. A successful read delivers one byte 'p'.
class ProbeStream : public IOAbstract {
public:
    bool read(void* destination, uint32_t& count) override
    {
        ++calls["read"];
        if (!readResult) {
            count = 0;
            return false;
        }
        if (count) {
            std::memset(destination, 'p', 1);
            count = 1;
        }
        return true;
    }
    bool write(const void*, uint32_t) override { return ++calls["write"], writeResult; }
    bool flush() override { return ++calls["flush"], flushResult; }
    bool skip(uint32_t) override { return ++calls["skip"], true; }
    bool close() override { return ++calls["close"], closeResult; }
    int64_t tell() override { return ++calls["tell"], tellResult; }
    bool seek(int64_t position) override
    {
        ++calls["seek"];
        lastSeek = position;
        return seekResult;
    }
    int64_t size() override { return ++calls["size"], sizeResult; }

    bool readResult = true;
    bool writeResult = true;
    bool flushResult = true;
    bool closeResult = true;
    bool seekResult = true;
    int64_t tellResult = 0;
    int64_t sizeResult = 0;
    int64_t lastSeek = -1;
    std::map<std::string, int> calls;
};

// A stream that serves the bytes added to it in reads of at most `most`
// bytes (a different size each time when `varied`), and counts the reads
// that find nothing left (which fail). One thread at a time.
class ScriptedSource : public IOAbstract {
public:
    explicit ScriptedSource(uint32_t most, bool varied = false) : most_(most), varied_(varied) {}
    void add(const std::string& bytes) { bytes_ += bytes; }
    bool read(void* destination, uint32_t& count) override
    {
        if (served_ == bytes_.size()) {
            ++readsPastTheEnd;
            count = 0;
            return false;
        }
        const uint32_t most = varied_ ? 1 + static_cast<uint32_t>(generator_() % most_) : most_;
        count = static_cast<uint32_t>(std::min<std::size_t>({count, most, bytes_.size() - served_}));
        std::memcpy(destination, bytes_.data() + served_, count);
        served_ += count;
        return true;
    }
    bool write(const void*, uint32_t) override { return false; }

    int readsPastTheEnd = 0;

private:
    std::string bytes_;
    std::size_t served_ = 0;
    uint32_t most_;
    bool varied_;
    std::mt19937 generator_ {11};
};

// count bytes that do not compress.
inline std::string randomBytes(std::size_t count, uint32_t seed)
{
    std::mt19937 generator(seed);
    std::string bytes(count, '\0');
    for (char& c : bytes)
        c = static_cast<char>(generator());
    return bytes;
}

// Bytes of a small alphabet in no order: literal coding shrinks them, string
// matching finds almost nothing.
inline std::string smallAlphabetNoise(std::size_t count, uint32_t seed)
{
    std::string bytes = randomBytes(count, seed);
    for (char& byte : bytes)
        byte = static_cast<char>(byte & 63);
    return bytes;
}

// count bytes of text that compress well.
inline std::string textBytes(std::size_t count)
{
    static const char words[] = "runway heading wind calm QNH 1013 cleared to land, ";
    std::string text;
    while (text.size() < count)
        text += words;
    text.resize(count);
    return text;
}

// Reads the stream in requests of `chunk` bytes until a read fails.
inline std::string readUntilFailure(IOAbstract* stream, uint32_t chunk)
{
    std::string all;
    std::string block(chunk, '\0');
    for (;;) {
        uint32_t count = chunk;
        if (!stream->read(block.data(), count))
            return all;
        all.append(block.data(), count);
    }
}
