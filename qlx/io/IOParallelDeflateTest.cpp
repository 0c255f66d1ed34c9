#include "qlx/io/IOParallelDeflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "qlx/core/ForkTestSupport.h"
#include "qlx/io/IOFilterTestSupport.h"

namespace {

// Inflates the whole input with plain zlib (windowBits as zlib takes them:
// -15 raw, 15 zlib, 31 gzip); `ended` tells whether the stream's end was met.
std::string inflateAll(const std::string& input, int windowBits, bool& ended)
{
    z_stream z {};
    EXPECT_EQ(inflateInit2(&z, windowBits), Z_OK);
    std::string output;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    z.avail_in = static_cast<uInt>(input.size());
    int result = Z_OK;
    char piece[16384];
    while (result == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(piece);
        z.avail_out = sizeof piece;
        result = inflate(&z, Z_SYNC_FLUSH);
        output.append(piece, sizeof piece - z.avail_out);
        if (result == Z_BUF_ERROR && z.avail_in == 0)
            break;  // everything given was inflated; the stream goes on
    }
    ended = result == Z_STREAM_END;
    inflateEnd(&z);
    return output;
}

std::string joined(const std::vector<std::string>& chunks)
{
    std::string all;
    for (const std::string& chunk : chunks)
        all += chunk;
    return all;
}

// Compresses into `chunks`, as the sink receives them.
bool compressInto(const std::string& data, int level, bool crc, std::vector<std::string>& chunks, uLong& check)
{
    return IOParallelDeflate::compress(
        reinterpret_cast<const uint8_t*>(data.data()), static_cast<uint32_t>(data.size()), level, crc,
        [&](const std::string& chunk) {
            chunks.push_back(chunk);
            return true;
        },
        check);
}

uint32_t size32(const std::string& data)
{
    return static_cast<uint32_t>(data.size());
}

const uint8_t* bytesOf(const std::string& data)
{
    return reinterpret_cast<const uint8_t*>(data.data());
}

TEST(IOParallelDeflateTest, JoinedChunksInflateAsOneRawRunWithTheWholeChecks)
{
    constexpr uint32_t chunk = IOParallelDeflate::kChunkSize;
    struct Case {
        const char* name;
        std::string data;
        int level;
    };
    const std::vector<Case> cases = {
        {"less than one chunk: its caller alone", randomBytes(IOParallelDeflate::kSmallestWrite + 5, 6), 1},
        {"one whole chunk", textBytes(chunk), 1},
        {"two whole chunks of text", textBytes(2 * chunk), 1},
        {"a short last chunk", textBytes(5 * chunk + 123), 6},
        {"bytes that do not compress", randomBytes(9 * chunk + 7, 3), 1},
        {"stored only", randomBytes(3 * chunk + 1, 4), 0},
        {"many chunks, more than threads", textBytes(200 * chunk + 99) + randomBytes(chunk, 5), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool crc : {false, true}) {
            std::vector<std::string> chunks;
            uLong check = crc ? crc32(0, Z_NULL, 0) : adler32(0, Z_NULL, 0);
            ASSERT_TRUE(compressInto(c.data, c.level, crc, chunks, check));
            EXPECT_EQ(chunks.size(), (c.data.size() + chunk - 1) / chunk);
            EXPECT_EQ(check, crc ? crc32(0, bytesOf(c.data), size32(c.data))
                                 : adler32(1, bytesOf(c.data), size32(c.data)));
            bool ended = true;
            EXPECT_EQ(inflateAll(joined(chunks), -15, ended), c.data);
            // No chunk marks the last block: the stream can go on after them.
            EXPECT_FALSE(ended);
        }
    }
}

// The size of the data deflated in chunks as the helpers cut it, every
// chunk coded with the one strategy.
size_t sizeCodedWith(const std::string& data, int strategy)
{
    size_t total = 0;
    for (size_t offset = 0; offset < data.size(); offset += IOParallelDeflate::kChunkSize) {
        z_stream z {};
        EXPECT_EQ(deflateInit2(&z, 1, Z_DEFLATED, -15, 8, strategy), Z_OK);
        const std::string piece = data.substr(offset, IOParallelDeflate::kChunkSize);
        std::string out(deflateBound(&z, size32(piece)) + 16, '\0');
        z.next_in = const_cast<Bytef*>(bytesOf(piece));
        z.avail_in = size32(piece);
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        EXPECT_EQ(deflate(&z, Z_FULL_FLUSH), Z_OK);
        total += out.size() - z.avail_out;
        deflateEnd(&z);
    }
    return total;
}

// At the fast level, text is matched and noise costs no more than its bytes
// coded alone: no larger than zlib coding every chunk either way.
TEST(IOParallelDeflateTest, FastLevelChunksAreNoLargerThanZlibsCodings)
{
    constexpr uint32_t chunk = IOParallelDeflate::kChunkSize;
    struct Case {
        const char* name;
        std::string data;
    };
    const std::vector<Case> cases = {
        {"noise over a small alphabet", smallAlphabetNoise(6 * chunk + 300, 21)},
        {"text", textBytes(6 * chunk + 300)},
        {"noise chunks, then text chunks", smallAlphabetNoise(3 * chunk, 22) + textBytes(3 * chunk)},
        {"text chunks, then noise chunks", textBytes(3 * chunk) + smallAlphabetNoise(3 * chunk, 23)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> chunks;
        uLong check = adler32(0, Z_NULL, 0);
        ASSERT_TRUE(compressInto(c.data, 1, false, chunks, check));
        const std::string output = joined(chunks);
        EXPECT_LE(output.size(), std::min(sizeCodedWith(c.data, Z_DEFAULT_STRATEGY),
                                          sizeCodedWith(c.data, Z_HUFFMAN_ONLY)));
        EXPECT_EQ(check, adler32(1, bytesOf(c.data), size32(c.data)));
        bool ended = true;
        EXPECT_EQ(inflateAll(output, -15, ended), c.data);
    }
}

TEST(IOParallelDeflateTest, ChecksFoldOntoWhatCameBefore)
{
    const std::string before = textBytes(1000);
    const std::string data = randomBytes(3 * IOParallelDeflate::kChunkSize, 9);
    for (bool crc : {false, true}) {
        uLong check = crc ? crc32(0, bytesOf(before), size32(before)) : adler32(1, bytesOf(before), size32(before));
        std::vector<std::string> chunks;
        ASSERT_TRUE(compressInto(data, 1, crc, chunks, check));
        const std::string all = before + data;
        EXPECT_EQ(check, crc ? crc32(0, bytesOf(all), size32(all)) : adler32(1, bytesOf(all), size32(all)));
    }
}

TEST(IOParallelDeflateTest, ARefusedLevelFailsAndLeavesTheCheck)
{
    const std::string data = textBytes(2 * IOParallelDeflate::kChunkSize);
    std::vector<std::string> chunks;
    uLong check = 12345;
    EXPECT_FALSE(compressInto(data, 42, false, chunks, check));
    EXPECT_EQ(check, 12345u);
    EXPECT_TRUE(chunks.empty());
}

TEST(IOParallelDeflateTest, ARefusingSinkStopsTheChunksAfterItAndLeavesTheCheck)
{
    const std::string data = randomBytes(40 * IOParallelDeflate::kChunkSize, 11);
    uLong check = 12345;
    std::vector<std::string> taken;
    EXPECT_FALSE(IOParallelDeflate::compress(
        bytesOf(data), size32(data), 1, false,
        [&](const std::string& chunk) {
            taken.push_back(chunk);
            return taken.size() < 3;
        },
        check));
    EXPECT_EQ(taken.size(), 3u);
    EXPECT_EQ(check, 12345u);
    bool ended = true;
    EXPECT_EQ(inflateAll(joined(taken), -15, ended), data.substr(0, 3 * IOParallelDeflate::kChunkSize));
}

// The helpers serve several callers at once, each getting its own chunks in order.
TEST(IOParallelDeflateTest, CallersOnSeveralThreadsEachGetTheirOwnStream)
{
    constexpr int kCallers = 4;
    std::vector<std::string> inputs;
    for (int caller = 0; caller < kCallers; ++caller)
        inputs.push_back(randomBytes((20 + caller) * IOParallelDeflate::kChunkSize + 17, uint32_t(20 + caller)) +
                         textBytes(5 * IOParallelDeflate::kChunkSize));
    std::vector<std::string> outputs(kCallers);
    std::vector<uLong> checks(kCallers, adler32(0, Z_NULL, 0));
    std::vector<int> results(kCallers, 0);
    std::vector<std::thread> callers;
    for (int caller = 0; caller < kCallers; ++caller) {
        callers.emplace_back([&, caller] {
            std::vector<std::string> chunks;
            results[size_t(caller)] = compressInto(inputs[size_t(caller)], 1, false, chunks, checks[size_t(caller)]);
            outputs[size_t(caller)] = joined(chunks);
        });
    }
    for (std::thread& thread : callers)
        thread.join();
    for (size_t caller = 0; caller < kCallers; ++caller) {
        SCOPED_TRACE(caller);
        EXPECT_EQ(results[caller], 1);
        bool ended = true;
        EXPECT_TRUE(inflateAll(outputs[caller], -15, ended) == inputs[caller]);
        EXPECT_EQ(checks[caller], adler32(1, bytesOf(inputs[caller]), size32(inputs[caller])));
    }
}

// A child forked while the helpers work compresses on its own, whoever held
// the pool's lock at the fork.
TEST(IOParallelDeflateTest, AChildForkedWhileTheHelpersWorkCompressesOnItsOwn)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator may be locked by another thread at the fork; run in a plain build";
#endif
    const std::string input = textBytes(12 * IOParallelDeflate::kChunkSize) + randomBytes(9000, 7);
    {
        // The pool is made before any fork, as in a program that has written once.
        std::vector<std::string> chunks;
        uLong check = adler32(0, Z_NULL, 0);
        ASSERT_TRUE(compressInto(input, 1, false, chunks, check));
    }
    std::atomic<bool> stop {false};
    std::thread writer([&] {
        while (!stop) {
            std::vector<std::string> chunks;
            uLong check = adler32(0, Z_NULL, 0);
            (void)compressInto(input, 1, false, chunks, check);
        }
    });
    const int failed = failedForkedChildren(20, [&input] {
        std::vector<std::string> chunks;
        uLong check = adler32(0, Z_NULL, 0);
        bool ended = true;
        return compressInto(input, 1, false, chunks, check) && inflateAll(joined(chunks), -15, ended) == input &&
               check == adler32(1, bytesOf(input), size32(input));
    });
    stop = true;
    writer.join();
    EXPECT_EQ(failed, 0);
}

}  // namespace
