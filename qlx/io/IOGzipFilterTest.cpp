#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <zlib.h>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/io/IOFilterTestSupport.h"
#include "qlx/io/IOGzipFilter.h"
#include "qlx/io/IOParallelDeflate.h"
#include "qlx/io/IOTestSupport.h"

namespace {

struct Options {
    bool gzip = false;
    bool framing = false;
    int level = 6;
    uint32_t inputSize = 1024;
    uint32_t outputSize = 1024;
};

// Writes the data through a filter in writes of at most `chunk` bytes (each
// followed by a flush when asked), closes it and returns what it produced.
std::string compress(const std::string& data, const Options& options, std::size_t chunk = SIZE_MAX,
                     bool flushEach = false)
{
    auto target = adoptRef(new BaseBuffer());
    auto filter = adoptRef(new IOGzipFilter(target, options.gzip, options.framing, options.level,
                                            options.inputSize, options.outputSize));
    for (std::size_t at = 0; at < data.size(); at += chunk) {
        uint32_t n = static_cast<uint32_t>(std::min(chunk, data.size() - at));
        EXPECT_TRUE(filter->write(data.data() + at, n));
        if (flushEach) {
            EXPECT_TRUE(filter->flush());
        }
    }
    EXPECT_TRUE(filter->close());
    return textOf(target);
}

// Everything a filter over the bytes delivers, in reads of `chunk` bytes,
// until a read fails; `complete` tells whether it failed at a clean end.
std::string decompress(const std::string& compressed, bool framing, uint32_t chunk = 65536,
                       uint32_t inputSize = 1024, bool* complete = nullptr)
{
    auto source = adoptRef(new BaseBuffer(compressed.data(), static_cast<uint32_t>(compressed.size())));
    auto filter = adoptRef(new IOGzipFilter(source, false, framing, 0, inputSize, 10));
    std::string all = readUntilFailure(filter, chunk);
    if (complete)
        *complete = filter->isComplete();
    return all;
}

std::string gzipped(const std::string& data)
{
    return compress(data, {true, false, 6, 1024, 1024});
}

// Splits a framed stream into the payloads of its blocks; false when the
// lengths do not tile it exactly.
bool splitBlocks(const std::string& framed, std::vector<std::string>& blocks)
{
    std::size_t at = 0;
    while (at + 2 <= framed.size()) {
        std::size_t length = static_cast<uint8_t>(framed[at]) << 8 | static_cast<uint8_t>(framed[at + 1]);
        if (at + 2 + length > framed.size())
            return false;
        blocks.push_back(framed.substr(at + 2, length));
        at += 2 + length;
    }
    return at == framed.size();
}

std::string join(const std::vector<std::string>& parts)
{
    std::string all;
    for (const std::string& part : parts)
        all += part;
    return all;
}

class IOGzipFilterTest : public ::testing::Test {
protected:
    BaseAutoreleasePool pool;
};

// ---- round trips ------------------------------------------------------------------

TEST_F(IOGzipFilterTest, WhatIsWrittenReadsBack)
{
    struct Case {
        const char* name;
        Options options;
        std::string data;
        std::size_t writeChunk;
        bool flushEach;
        uint32_t readChunk;
    };
    const std::vector<Case> cases = {
        {"nothing", {}, "", SIZE_MAX, false, 16},
        {"transport settings, one byte per read", {false, false, 1, 10, 1024}, textBytes(20000), 100, true, 1},
        {"gzip, framed, buffers below the minimum", {true, true, 9, 1, 1}, textBytes(5000), 7, false, 13},
        {"stored, framed, largest blocks", {false, true, 0, 65536, 65535}, randomBytes(150000, 1), 70000, false,
         65536},
        {"gzip, default level, one write", {true, false, -1, 4096, 100000}, textBytes(300000), SIZE_MAX, false,
         4096},
        {"framed, a flush after every write", {false, true, 1, 1024, 1024}, randomBytes(30000, 2), 999, true,
         777},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string compressed = compress(c.data, c.options, c.writeChunk, c.flushEach);
        bool complete = false;
        EXPECT_EQ(decompress(compressed, c.options.framing, c.readChunk, c.options.inputSize, &complete), c.data);
        EXPECT_TRUE(complete);
    }
}

// A full flush makes everything written so far readable before the stream is
// finished, which is how each message of a transfer reaches the other side.
TEST_F(IOGzipFilterTest, AFlushMakesEverythingWrittenReadable)
{
    for (bool framing : {false, true}) {
        SCOPED_TRACE(framing ? "framed" : "not framed");
        auto target = adoptRef(new BaseBuffer());
        auto writer = adoptRef(new IOGzipFilter(target, false, framing, 1, 10, 1024));
        const std::string message = textBytes(3000);
        ASSERT_TRUE(writer->write(message.data(), 3000));
        ASSERT_TRUE(writer->flush());

        auto source = adoptRef(new BaseBuffer(target->bytes(), target->length()));
        auto reader = adoptRef(new IOGzipFilter(source, false, framing, 0, 1024, 10));
        std::string got(3000, '\0');
        ASSERT_TRUE(reader->readFully(got.data(), 3000));
        EXPECT_EQ(got, message);
        // Nothing more has been written yet.
        char byte;
        uint32_t count = 1;
        EXPECT_FALSE(reader->read(&byte, count));
    }
}

// A reader ahead of its consumer asks for more than a message holds. Told to
// read what is ready, it returns once the flushed message is inflated instead
// of asking the wrapped stream for bytes the peer may send only after an
// answer; otherwise it completes the request.
TEST_F(IOGzipFilterTest, AReaderOfWhatIsReadyStopsAtTheEndOfWhatArrived)
{
    for (bool framing : {false, true}) {
        SCOPED_TRACE(framing ? "framed" : "not framed");
        auto target = adoptRef(new BaseBuffer());
        auto writer = adoptRef(new IOGzipFilter(target, false, framing, 1, 10, 1024));
        const std::string first = textBytes(3000);
        // Large enough to be compressed in parallel chunks.
        const std::string second = randomBytes(200000, 5);
        ASSERT_TRUE(writer->write(first.data(), uint32_t(first.size())) && writer->flush());
        const std::string firstCompressed = textOf(target);
        ASSERT_TRUE(writer->write(second.data(), uint32_t(second.size())) && writer->flush());
        const std::string secondCompressed = textOf(target).substr(firstCompressed.size());

        for (bool ready : {true, false}) {
            SCOPED_TRACE(ready ? "what is ready" : "whole requests");
            auto source = adoptRef(new ScriptedSource(700));
            source->add(firstCompressed);
            auto reader = adoptRef(new IOGzipFilter(source, false, framing, 0, 1024, 10));
            reader->setReadsWhatIsReady(ready);
            std::string got(first.size() + second.size(), '\0');
            uint32_t count = uint32_t(got.size());
            const bool read = reader->read(got.data(), count);
            EXPECT_EQ(got.substr(0, count), first);
            EXPECT_EQ(source->readsPastTheEnd, ready ? 0 : 1);
            if (!ready)
                continue;
            EXPECT_TRUE(read);
            source->add(secondCompressed);
            ASSERT_TRUE(reader->readFully(got.data(), uint32_t(second.size())));
            EXPECT_EQ(got.substr(0, second.size()), second);
            EXPECT_EQ(source->readsPastTheEnd, 0);
        }
    }
}

// Reads smaller than what the inflater decodes at once leave bytes inside
// it: a reader of what is ready hands them on from there, never asking the
// wrapped stream for more while any are left.
TEST_F(IOGzipFilterTest, SmallReadsOfWhatIsReadyGetAFlushedMessageWhole)
{
    auto target = adoptRef(new BaseBuffer());
    auto writer = adoptRef(new IOGzipFilter(target, false, false, 1, 10, 1024));
    const std::string message = textBytes(3000) + randomBytes(70000, 9);
    ASSERT_TRUE(writer->write(message.data(), uint32_t(message.size())) && writer->flush());
    for (uint32_t request : {1u, 7u, 4096u}) {
        SCOPED_TRACE(request);
        auto source = adoptRef(new ScriptedSource(16384));
        source->add(textOf(target));
        auto reader = adoptRef(new IOGzipFilter(source, false, false, 0, 16384, 10));
        reader->setReadsWhatIsReady(true);
        std::string got;
        std::string piece(request, '\0');
        while (got.size() < message.size()) {
            uint32_t count = request;
            ASSERT_TRUE(reader->read(piece.data(), count));
            got.append(piece, 0, count);
        }
        EXPECT_EQ(got, message);
        EXPECT_EQ(source->readsPastTheEnd, 0);
    }
}

TEST_F(IOGzipFilterTest, ASecondFlushWithNothingWrittenFails)
{
    auto target = adoptRef(new BaseBuffer());
    auto filter = adoptRef(new IOGzipFilter(target, false, false, 6, 1024, 1024));
    ASSERT_TRUE(filter->write("abc", 3));
    EXPECT_TRUE(filter->flush());
    EXPECT_FALSE(filter->flush());
    ASSERT_TRUE(filter->write("def", 3));
    EXPECT_TRUE(filter->flush());
    EXPECT_TRUE(filter->close());
    EXPECT_EQ(decompress(textOf(target), false), "abcdef");
}

// Large writes are compressed apart, in parallel; the result must still be
// one ordinary stream that plain zlib inflates, readable up to each flush.
TEST_F(IOGzipFilterTest, LargeWritesAmongSmallOnesStayOneOrdinaryStream)
{
    const std::string big = textBytes(300000) + randomBytes(200000, 12);
    // Each step: bytes to write, then whether to flush.
    const std::vector<std::pair<std::string, bool>> steps = {
        {"header", false}, {big, true},        {big.substr(1000, 70000), true}, {"tail of a message", false},
        {big, false},      {"more", true},     {randomBytes(65536, 13), true},
        // Around the smallest write that is chunked, after unflushed input.
        {"x", false},      {smallAlphabetNoise(IOParallelDeflate::kSmallestWrite - 1, 14), false},
        {smallAlphabetNoise(IOParallelDeflate::kSmallestWrite, 15), false},  {"y", false},
        {smallAlphabetNoise(IOParallelDeflate::kSmallestWrite + 1, 16), true}, {textBytes(20000), true},
    };
    for (bool gzip : {false, true}) {
        for (bool framing : {false, true}) {
            SCOPED_TRACE(std::string(gzip ? "gzip" : "zlib") + (framing ? ", framed" : ""));
            auto target = adoptRef(new BaseBuffer());
            auto writer = adoptRef(new IOGzipFilter(target, gzip, framing, 1, 10, 1024));
            std::string written;
            std::vector<std::pair<std::size_t, std::size_t>> flushes;  // compressed length, plain length
            for (const auto& [bytes, flush] : steps) {
                ASSERT_TRUE(writer->write(bytes.data(), static_cast<uint32_t>(bytes.size())));
                written += bytes;
                if (flush) {
                    ASSERT_TRUE(writer->flush());
                    flushes.emplace_back(target->length(), written.size());
                }
            }
            EXPECT_FALSE(writer->flush()) << "nothing was written since the last flush";
            ASSERT_TRUE(writer->close());
            const std::string compressed = textOf(target);
            bool complete = false;
            EXPECT_EQ(decompress(compressed, framing, 4096, 1024, &complete), written);
            EXPECT_TRUE(complete);
            if (framing)
                continue;
            (void)writer->close();
            EXPECT_TRUE(textOf(target) == compressed) << "a second close adds nothing";
            z_stream z {};
            ASSERT_EQ(inflateInit2(&z, gzip ? 31 : 15), Z_OK);
            std::string inflated(written.size() + 1, '\0');
            z.next_out = reinterpret_cast<Bytef*>(inflated.data());
            z.avail_out = static_cast<uInt>(inflated.size());
            std::size_t given = 0;
            for (const auto& [compressedLength, plainLength] : flushes) {
                // Everything written before a flush comes out of what was sent by it.
                z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data())) + given;
                z.avail_in = static_cast<uInt>(compressedLength - given);
                given = compressedLength;
                EXPECT_EQ(inflate(&z, Z_SYNC_FLUSH), Z_OK);
                EXPECT_EQ(z.total_out, plainLength);
            }
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data())) + given;
            z.avail_in = static_cast<uInt>(compressed.size() - given);
            EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END) << "plain zlib checks the trailer";
            inflated.resize(z.total_out);
            inflateEnd(&z);
            EXPECT_EQ(inflated, written);
        }
    }
}

TEST_F(IOGzipFilterTest, SkipPassesOverInflatedBytes)
{
    const std::string data = textBytes(1000);
    std::string compressed = compress(data, {});
    auto source = adoptRef(new BaseBuffer(compressed.data(), static_cast<uint32_t>(compressed.size())));
    auto filter = adoptRef(new IOGzipFilter(source, false, false, 0, 64, 10));
    ASSERT_TRUE(filter->skip(300));
    char bytes[10];
    ASSERT_TRUE(filter->readFully(bytes, 10));
    EXPECT_EQ(std::string(bytes, 10), data.substr(300, 10));
    EXPECT_EQ(filter->size(), static_cast<int64_t>(compressed.size()));
}

// ---- block framing ----------------------------------------------------------------

TEST_F(IOGzipFilterTest, FramedOutputIsBlocksOfTheOutputSizeAndOneAtEachFlush)
{
    const std::string first = randomBytes(5000, 3);
    const std::string second = randomBytes(3000, 4);
    auto target = adoptRef(new BaseBuffer());
    auto filter = adoptRef(new IOGzipFilter(target, false, true, 6, 1024, 1024));
    ASSERT_TRUE(filter->write(first.data(), 5000));
    ASSERT_TRUE(filter->flush());
    uint32_t flushedLength = target->length();
    ASSERT_TRUE(filter->write(second.data(), 3000));
    ASSERT_TRUE(filter->close());
    const std::string framed = textOf(target);

    EXPECT_EQ(hexBytes(framed.substr(0, 2)), "04 00");
    // Full blocks, then the flush's short one; the same after it, to the close.
    std::vector<std::string> untilFlush;
    std::vector<std::string> afterFlush;
    ASSERT_TRUE(splitBlocks(framed.substr(0, flushedLength), untilFlush));
    ASSERT_TRUE(splitBlocks(framed.substr(flushedLength), afterFlush));
    for (const auto* part : {&untilFlush, &afterFlush}) {
        ASSERT_GE(part->size(), 2u);
        for (std::size_t i = 0; i + 1 < part->size(); ++i)
            EXPECT_EQ((*part)[i].size(), 1024u) << "block " << i;
        EXPECT_LT(part->back().size(), 1024u);
    }
    // Without the lengths, the blocks are one zlib stream.
    EXPECT_EQ(decompress(join(untilFlush) + join(afterFlush), false), first + second);
}

TEST_F(IOGzipFilterTest, FramedBlockSizesStayWithinWhatALengthCanSay)
{
    struct Case {
        uint32_t requested;
        std::size_t full;
    };
    for (const Case c : {Case{1, 10}, Case{100000, 65535}}) {
        SCOPED_TRACE("output size " + std::to_string(c.requested));
        const std::string data = randomBytes(200000, c.requested);
        std::string framed = compress(data, {false, true, 0, 1024, c.requested});
        std::vector<std::string> blocks;
        ASSERT_TRUE(splitBlocks(framed, blocks));
        ASSERT_GT(blocks.size(), 2u);
        for (std::size_t i = 0; i + 1 < blocks.size(); ++i)
            ASSERT_EQ(blocks[i].size(), c.full) << "block " << i;
        EXPECT_EQ(decompress(framed, true), data);
    }
}

// Blocks of length 0 carry nothing and are passed over; where the blocks end
// (no further length can be read) a read reports what it produced.
TEST_F(IOGzipFilterTest, EmptyBlocksArePassedOverAndReadingEndsWithTheBlocks)
{
    auto target = adoptRef(new BaseBuffer());
    auto writer = adoptRef(new IOGzipFilter(target, false, true, 6, 1024, 1024));
    const std::string message = textBytes(500);
    ASSERT_TRUE(writer->write(message.data(), 500));
    ASSERT_TRUE(writer->flush());
    std::string framed = std::string(2, '\0') + textOf(target) + std::string(4, '\0') + "\x01";

    auto source = adoptRef(new BaseBuffer(framed.data(), static_cast<uint32_t>(framed.size())));
    auto reader = adoptRef(new IOGzipFilter(source, false, true, 0, 1024, 10));
    std::string got(600, '\0');
    uint32_t count = 600;
    ASSERT_TRUE(reader->read(got.data(), count));
    EXPECT_EQ(got.substr(0, count), message);
    count = 1;
    EXPECT_FALSE(reader->read(got.data(), count));
}

// ---- the end of the data and bad input --------------------------------------------

TEST_F(IOGzipFilterTest, AReadPastTheEndMarkerReportsWhatWasLeftThenFails)
{
    const std::string data = textBytes(100);
    for (const std::string& after : {std::string(), std::string("trailing bytes")}) {
        SCOPED_TRACE(after.empty() ? "nothing after the end" : "bytes after the end");
        std::string compressed = compress(data, {}) + after;
        auto source = adoptRef(new BaseBuffer(compressed.data(), static_cast<uint32_t>(compressed.size())));
        auto filter = adoptRef(new IOGzipFilter(source, false, false, 0, 1024, 10));
        std::string got(200, '\0');
        uint32_t count = 60;
        ASSERT_TRUE(filter->read(got.data(), count));
        EXPECT_EQ(count, 60u);
        count = 140;
        ASSERT_TRUE(filter->read(got.data() + 60, count));
        EXPECT_EQ(count, 40u);
        EXPECT_EQ(got.substr(0, 100), data);
        for (int i = 0; i < 2; ++i) {
            count = 10;
            EXPECT_FALSE(filter->read(got.data(), count));
            EXPECT_EQ(count, 0u);
        }
    }
}

// Bad input fails cleanly: no crash, no endless loop, never the whole data,
// never a clean end; a filter that failed keeps failing.
TEST_F(IOGzipFilterTest, BadInputFails)
{
    // Half of it does not compress, so that every cut below falls inside it.
    const std::string data = textBytes(20000) + randomBytes(30000, 8);
    const std::string gzipped = ::gzipped(data);
    const std::string zlibbed = compress(data, {});
    const std::string framed = compress(data, {false, true, 6, 1024, 1024});
    auto flipped = [](std::string bytes, std::size_t at, char mask = 0x10) {
        bytes[at] = static_cast<char>(bytes[at] ^ mask);
        return bytes;
    };
    struct Case {
        const char* name;
        std::string input;
        bool framing;
        // The output is a prefix of the data (else it may hold wrong bytes).
        bool prefix;
    };
    const std::vector<Case> cases = {
        {"empty", "", false, true},
        {"plain text", "this is not compressed at all", false, true},
        {"gzip cut in half", gzipped.substr(0, gzipped.size() / 2), false, true},
        {"gzip without its trailer", gzipped.substr(0, gzipped.size() - 8), false, true},
        {"gzip with a wrong checksum", flipped(gzipped, gzipped.size() - 8), false, false},
        {"gzip with a wrong length", flipped(gzipped, gzipped.size() - 1), false, false},
        {"gzip with a damaged body", flipped(gzipped, gzipped.size() / 2), false, false},
        {"gzip with a damaged magic number", flipped(gzipped, 1), false, true},
        {"gzip header with a reserved flag set", flipped(gzipped, 3, 0x20), false, true},
        {"gzip header cut short", gzipped.substr(0, 6), false, true},
        // The deflate data of a zlib stream without its header and checksum.
        {"raw deflate", zlibbed.substr(2, zlibbed.size() - 6), false, true},
        {"zlib with a wrong checksum", flipped(zlibbed, zlibbed.size() - 1), false, false},
        {"gzip with an unknown method", std::string("\x1f\x8b\x07\x00\x00\x00\x00\x00\x00\x03", 10) + "abc",
         false, true},
        {"gzip extra field longer than the input",
         std::string("\x1f\x8b\x08\x04\x00\x00\x00\x00\x00\x03\xff\xff", 12) + "abc", false, true},
        // A zlib header asking for a preset dictionary (none is ever given).
        {"zlib with a preset dictionary", std::string("\x78\xbb\x00\x00\x00\x01", 6) + zlibbed.substr(2), false,
         true},
        {"a block longer than what remains", std::string("\xff\xff", 2) + zlibbed.substr(0, 300), true, true},
        {"framed, cut inside a block", framed.substr(0, framed.size() / 2), true, true},
        {"framed data read without framing", framed, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = adoptRef(new BaseBuffer(c.input.data(), static_cast<uint32_t>(c.input.size())));
        auto filter = adoptRef(new IOGzipFilter(source, false, c.framing, 0, 1024, 10));
        std::string got = readUntilFailure(filter, 4096);
        EXPECT_LT(got.size(), data.size());
        if (c.prefix) {
            EXPECT_EQ(got, data.substr(0, got.size()));
        }
        EXPECT_FALSE(filter->isComplete());
        char byte;
        uint32_t count = 1;
        EXPECT_FALSE(filter->read(&byte, count));
        EXPECT_FALSE(filter->isComplete());
    }
}

// A download cut anywhere is told from a whole one: the reads end the same
// way, but only the whole stream ends complete. Reads of an odd size make
// member ends fall inside requests. A cut exactly between two members leaves
// a whole file of fewer members, which nothing can tell from a cut one.
TEST_F(IOGzipFilterTest, EveryCutOfAStreamIsNeverComplete)
{
    const std::string data = textBytes(300) + randomBytes(40, 9);
    const std::string firstMember = gzipped(data);
    struct Case {
        const char* name;
        std::string stream;
        bool framing;
        std::string whole;
        std::size_t memberBoundary;
    };
    const std::vector<Case> cases = {
        {"gzip", firstMember, false, data, 0},
        {"zlib", compress(data, {}), false, data, 0},
        {"framed, small blocks", compress(data, {true, true, 6, 1024, 16}), true, data, 0},
        {"two gzip members", firstMember + gzipped("and a second member"), false, data + "and a second member",
         firstMember.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool complete = false;
        ASSERT_EQ(decompress(c.stream, c.framing, 7, 10, &complete), c.whole);
        ASSERT_TRUE(complete);
        for (std::size_t cut = 0; cut < c.stream.size(); ++cut) {
            std::string got = decompress(c.stream.substr(0, cut), c.framing, 7, 10, &complete);
            EXPECT_EQ(complete, cut == c.memberBoundary && cut != 0) << "cut at " << cut;
            EXPECT_EQ(got, c.whole.substr(0, got.size())) << "cut at " << cut;
        }
    }
}

// Members joined end to end read as one stream, empty members included; bytes
// after a member that do not begin another are damage.
TEST_F(IOGzipFilterTest, EveryMemberOfAJoinedFileIsRead)
{
    const std::string first = textBytes(5000);
    const std::string second = randomBytes(3000, 10);
    std::string badSecond = gzipped(second);
    badSecond[badSecond.size() - 6] ^= 1;
    struct Case {
        const char* name;
        std::string stream;
        // What the members hold; a damaged stream yields a prefix of it.
        std::string contents;
        bool complete;
    };
    const std::vector<Case> cases = {
        {"two members", gzipped(first) + gzipped(second), first + second, true},
        {"empty members around one", gzipped("") + gzipped(first) + gzipped(""), first, true},
        {"a gzip member, then a zlib one", gzipped(first) + compress(second, {}), first + second, true},
        {"a member followed by other bytes", gzipped(first) + "not a member", first, false},
        {"a member followed by zero bytes", gzipped(first) + std::string(8, '\0'), first, false},
        {"a second member with a wrong checksum", gzipped(first) + badSecond, first + second, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (uint32_t chunk : {1u, 4096u, 65536u}) {
            bool complete = !c.complete;
            std::string got = decompress(c.stream, false, chunk, 1024, &complete);
            if (c.complete) {
                EXPECT_EQ(got, c.contents) << "reads of " << chunk;
            } else {
                EXPECT_EQ(got, c.contents.substr(0, got.size())) << "reads of " << chunk;
            }
            EXPECT_EQ(complete, c.complete) << "reads of " << chunk;
        }
    }
}

TEST_F(IOGzipFilterTest, WritingFailsWhenTheWrappedStreamOrTheCompressorDoes)
{
    auto probe = adoptRef(new ProbeStream());
    probe->writeResult = false;
    auto filter = adoptRef(new IOGzipFilter(probe, true, false, 6, 1024, 10));
    const std::string data = randomBytes(1000, 5);
    EXPECT_FALSE(filter->write(data.data(), 1000));
    EXPECT_FALSE(filter->flush());
    EXPECT_FALSE(filter->close());
    // close always reaches the wrapped stream.
    EXPECT_EQ(probe->calls["close"], 1);

    auto target = adoptRef(new BaseBuffer());
    auto badLevel = adoptRef(new IOGzipFilter(target, false, false, 42, 1024, 1024));
    EXPECT_FALSE(badLevel->write("abc", 3));
    EXPECT_FALSE(badLevel->flush());
    EXPECT_EQ(target->length(), 0u);
}

// ---- other implementations --------------------------------------------------------

class IOGzipFilterInteropTest : public IOGzipFilterTest {
protected:
    static bool have(const std::string& tool)
    {
        return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
    }
    static void writeFile(const std::string& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string readFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    }
    // Runs the shell command with the input on its standard input; its
    // standard output, or an error when it exits with a failure.
    ::testing::AssertionResult run(const std::string& command, const std::string& input, std::string& output)
    {
        writeFile(folder.file("in"), input);
        int status = std::system((command + " < '" + folder.file("in") + "' > '" + folder.file("out") + "'").c_str());
        output = readFile(folder.file("out"));
        if (status != 0)
            return ::testing::AssertionFailure() << command << " exited with " << status;
        return ::testing::AssertionSuccess();
    }

    TemporaryFolder folder;
};

TEST_F(IOGzipFilterInteropTest, GzipReadsTheFilesWeWriteAndWeReadItsFiles)
{
    if (!have("gzip"))
        GTEST_SKIP() << "gzip is not installed";
    for (const std::string& data : {textBytes(200000), randomBytes(70000, 6), std::string()}) {
        SCOPED_TRACE("data of " + std::to_string(data.size()) + " bytes");
        std::string output;
        // The file the filter writes is a valid gzip file.
        writeFile(folder.file("ours.gz"), compress(data, {true, false, 6, 1024, 1024}));
        EXPECT_TRUE(run("gzip -t '" + folder.file("ours.gz") + "' && gzip -dc", readFile(folder.file("ours.gz")),
                        output));
        EXPECT_EQ(output, data);

        for (const char* level : {"-1", "-9"}) {
            ASSERT_TRUE(run(std::string("gzip -c -n ") + level, data, output));
            bool complete = false;
            EXPECT_EQ(decompress(output, false, 1000, 1024, &complete), data) << "gzip " << level;
            EXPECT_TRUE(complete) << "gzip " << level;
        }
    }
}

TEST_F(IOGzipFilterInteropTest, AJoinedFileReadsAsGzipReadsIt)
{
    if (!have("gzip"))
        GTEST_SKIP() << "gzip is not installed";
    std::string first;
    std::string second;
    ASSERT_TRUE(run("gzip -c -n", textBytes(70000), first));
    ASSERT_TRUE(run("gzip -c -n -1", randomBytes(50000, 11), second));
    std::string expected;
    ASSERT_TRUE(run("gzip -dc", first + second, expected));
    ASSERT_EQ(expected.size(), 120000u);
    bool complete = false;
    EXPECT_EQ(decompress(first + second, false, 3000, 1024, &complete), expected);
    EXPECT_TRUE(complete);
}

TEST_F(IOGzipFilterInteropTest, PythonZlibReadsOurStreamsAndWeReadItsStreams)
{
    if (!have("python3"))
        GTEST_SKIP() << "python3 is not installed";
    const std::string script = "python3 -c 'import sys, zlib; data = sys.stdin.buffer.read(); ";
    const std::string inflate = script + "sys.stdout.buffer.write(zlib.decompress(data))'";
    const std::string deflate = script + "sys.stdout.buffer.write(zlib.compress(data, 9))'";
    // A stream of the transport: level 1, a full flush after each message.
    const std::string data = textBytes(100000) + randomBytes(20000, 7);
    std::string output;
    ASSERT_TRUE(run(inflate, compress(data, {false, false, 1, 10, 1024}, 4000, true), output));
    EXPECT_EQ(output, data);
    // Large messages, which are compressed in parallel pieces.
    ASSERT_TRUE(run(inflate, compress(data, {false, false, 1, 10, 1024}, 70000, true), output));
    EXPECT_EQ(output, data);

    ASSERT_TRUE(run(deflate, data, output));
    EXPECT_EQ(hexBytes(output.substr(0, 1)), "78");
    EXPECT_EQ(decompress(output, false, 5000), data);
}

}  // namespace
