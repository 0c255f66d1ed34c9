/*
 * Pins down the stream defaults, the exact bytes of the formatted codec, and the loops that must
 * cope with short, failing or empty reads. Most tests drive a ScriptedStream, which is given its
 * input and sometimes a cap on the bytes per read, and then compare its recorded writes, read
 * count and consumed bytes. Codec tests often feed the written bytes into a second stream and read
 * them back, so encoding is checked against literal bytes and decoding against the original
 * values.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/io/IOAbstract.h"
#include "qlx/io/IOTestSupport.h"
#include "qlx/testing/BaseStringText.h"

namespace {

// Takes ints so that values such as 0xff can be listed without a narrowing error, and builds a
// std::string because that keeps zero bytes.
std::string bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}

class IOAbstractTest : public ::testing::Test {
protected:
    BaseAutoreleasePool pool;
};

TEST_F(IOAbstractTest, OperationsNotOverriddenHaveTheirDefaults)
{
    ScriptedStream stream("abc");
    EXPECT_EQ(stream.tell(), -1);
    EXPECT_EQ(stream.size(), -1);
    // Even position 0, where the stream already stands, is refused by the default seek.
    EXPECT_FALSE(stream.seek(0));
    EXPECT_TRUE(stream.flush());
    EXPECT_TRUE(stream.close());
}

// ---- fixed-width fields ------------------------------------------------------------

struct FixedCase {
    const char* name;
    // A callable rather than a format and a value, because each row passes its own number and
    // types of variadic arguments. The int is the byte order.
    std::function<bool(IOAbstract&, int)> write;
    std::string littleEndian;
    std::string bigEndian;
};

TEST_F(IOAbstractTest, FixedWidthFieldsInBothByteOrders)
{
    // The expected bytes are written out by hand, so a shift error shared by writer and reader
    // cannot hide. Rows with code 8 pass explicit 64-bit types, since writeFormat takes 64 bits
    // from the argument list. In "<x1 ]>" only the 1 uses an argument, which is why a single 7 is
    // enough.
    const std::vector<FixedCase> cases = {
        {"2", [](IOAbstract& s, int o) { return s.writeFormat(o, "2", 0x1234); }, bytes({0x34, 0x12}),
         bytes({0x12, 0x34})},
        {"S keeps the low 16 bits", [](IOAbstract& s, int o) { return s.writeFormat(o, "S", 0x51234); },
         bytes({0x34, 0x12}), bytes({0x12, 0x34})},
        {"1 keeps the low byte", [](IOAbstract& s, int o) { return s.writeFormat(o, "1", 0x1ff); }, bytes({0xff}),
         bytes({0xff})},
        {"c", [](IOAbstract& s, int o) { return s.writeFormat(o, "c", -1); }, bytes({0xff}), bytes({0xff})},
        {"4", [](IOAbstract& s, int o) { return s.writeFormat(o, "4", 0x01020304); },
         bytes({0x04, 0x03, 0x02, 0x01}), bytes({0x01, 0x02, 0x03, 0x04})},
        {"i negative", [](IOAbstract& s, int o) { return s.writeFormat(o, "i", -2); },
         bytes({0xfe, 0xff, 0xff, 0xff}), bytes({0xff, 0xff, 0xff, 0xfe})},
        {"8", [](IOAbstract& s, int o) { return s.writeFormat(o, "8", uint64_t {0x0102030405060708}); },
         bytes({8, 7, 6, 5, 4, 3, 2, 1}), bytes({1, 2, 3, 4, 5, 6, 7, 8})},
        {"88 (index counts and offsets)",
         [](IOAbstract& s, int o) { return s.writeFormat(o, "88", uint64_t {3}, int64_t {-1}); },
         bytes({3, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}),
         bytes({0, 0, 0, 0, 0, 0, 0, 3, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff})},
        {"f is a float's bits", [](IOAbstract& s, int o) { return s.writeFormat(o, "f", 1.5); },
         bytes({0x00, 0x00, 0xc0, 0x3f}), bytes({0x3f, 0xc0, 0x00, 0x00})},
        {"F is a double's bits", [](IOAbstract& s, int o) { return s.writeFormat(o, "F", -2.0); },
         bytes({0, 0, 0, 0, 0, 0, 0, 0xc0}), bytes({0xc0, 0, 0, 0, 0, 0, 0, 0})},
        {"n is one zero byte", [](IOAbstract& s, int o) { return s.writeFormat(o, "n"); }, bytes({0}), bytes({0})},
        {"other characters are ignored", [](IOAbstract& s, int o) { return s.writeFormat(o, "<x1 ]>", 7); },
         bytes({7}), bytes({7})},
        {"4444 (cipher key words)",
         [](IOAbstract& s, int o) { return s.writeFormat(o, "4444", 1, 2, 0x7f000000, -1); },
         bytes({1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0x7f, 0xff, 0xff, 0xff, 0xff}),
         bytes({0, 0, 0, 1, 0, 0, 0, 2, 0x7f, 0, 0, 0, 0xff, 0xff, 0xff, 0xff})},
    };
    for (const FixedCase& c : cases) {
        // Names the row in a failure message, since all rows share the same assertion lines.
        SCOPED_TRACE(c.name);
        // Fresh streams for each row keep the recorded writes of one case out of the next.
        ScriptedStream little, big;
        ASSERT_TRUE(c.write(little, 1));
        ASSERT_TRUE(c.write(big, 0));
        EXPECT_EQ(hexBytes(little.written()), hexBytes(c.littleEndian));
        EXPECT_EQ(hexBytes(big.written()), hexBytes(c.bigEndian));
        // Every field goes out in one write of exactly its width.
        for (const std::string& w : little.writes)
            EXPECT_TRUE(w.size() == 1 || w.size() == 2 || w.size() == 4 || w.size() == 8) << w.size();
    }
}

TEST_F(IOAbstractTest, AnyByteOrderOtherThanOneIsBigEndian)
{
    ScriptedStream stream;
    // Only 1 selects least significant first, so both 2 and -1 must give 12 34.
    ASSERT_TRUE(stream.writeFormat(2, "2", 0x1234));
    ASSERT_TRUE(stream.writeFormat(-1, "2", 0x1234));
    EXPECT_EQ(hexBytes(stream.written()), "12 34 12 34");
}

TEST_F(IOAbstractTest, FixedWidthFieldsReadBackInBothByteOrders)
{
    for (int order : {0, 1}) {
        SCOPED_TRACE(order);
        ScriptedStream out;
        // Each code width appears here, most of them under two letters. 0.25 is exact as a float
        // and can be compared for equality, while -1e300 is far outside float range and would be
        // lost if F went through a float.
        ASSERT_TRUE(out.writeFormat(order, "1C2S4I8LfF", 0xab, 0xcd, 0x1234, 0x5678, 0x01020304, -5,
                                    uint64_t {0x1122334455667788}, int64_t {-9}, 0.25, -1e300));
        // The cap of one byte per read forces every field to be put together from several reads.
        ScriptedStream in(out.written(), 1);
        uint8_t one = 0, c = 0;
        uint16_t two = 0, s = 0;
        uint32_t four = 0, i = 0;
        uint64_t eight = 0, l = 0;
        float f = 0;
        double d = 0;
        ASSERT_TRUE(in.readFormat(order, "1C2S4I8LfF", &one, &c, &two, &s, &four, &i, &eight, &l, &f, &d));
        EXPECT_EQ(one, 0xab);
        EXPECT_EQ(c, 0xcd);
        EXPECT_EQ(two, 0x1234);
        EXPECT_EQ(s, 0x5678);
        EXPECT_EQ(four, 0x01020304u);
        // Reading stores raw bits, so the sign shows only after the cast: 0xfffffffb is -5.
        EXPECT_EQ(static_cast<int32_t>(i), -5);
        EXPECT_EQ(eight, 0x1122334455667788u);
        EXPECT_EQ(static_cast<int64_t>(l), -9);
        EXPECT_EQ(f, 0.25f);
        EXPECT_EQ(d, -1e300);
        // The fields add up to 42 bytes; equal counts show that the reader neither stops short nor
        // runs on.
        EXPECT_EQ(in.consumed(), out.written().size());
    }
}

TEST_F(IOAbstractTest, ReadingStoresOnlyTheFieldWidthWithoutSignExtension)
{
    ScriptedStream in(bytes({0xff, 0xfe}));
    // Deliberately wider than the field. On a little-endian host the two stored bytes are its low
    // half, and the zeros above them show that 0xfeff was not extended to 0xfffffeff.
    uint32_t wide = 0;
    ASSERT_TRUE(in.readFormat(1, "2", &wide));
    EXPECT_EQ(wide, 0xfeffu);
}

TEST_F(IOAbstractTest, ReadingNConsumesOneByteAndStoresNothing)
{
    // The skipped byte is not zero, so this also shows that n does not check the value it drops.
    ScriptedStream in(bytes({0x99, 0x42}));
    uint8_t value = 0;
    ASSERT_TRUE(in.readFormat(1, "n1", &value));
    EXPECT_EQ(value, 0x42);
}

TEST_F(IOAbstractTest, ATruncatedFieldFailsAndKeepsTheValuesReadBefore)
{
    // Six bytes hold one whole field and half of the next. The second destination stays 0 because
    // a value is stored only after its full width has arrived.
    ScriptedStream in(bytes({1, 0, 0, 0, 2, 0}));
    uint32_t first = 0, second = 0;
    EXPECT_FALSE(in.readFormat(1, "44", &first, &second));
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 0u);
}

TEST_F(IOAbstractTest, AFailingWriteStopsTheFormat)
{
    ScriptedStream out;
    // Covers both paths out of writeValue, the fixed-width one and the varint one.
    out.failWrites = true;
    EXPECT_FALSE(out.writeFormat(1, "4", 1));
    EXPECT_FALSE(out.writeFormat(1, "V", uint64_t {1}));
}

// ---- variable-length integers ---------------------------------------------------------

TEST_F(IOAbstractTest, UnsignedVarintMatchesTheDwarfExamples)
{
    // 127 and 128 sit on either side of the step from one byte to two. 12857 is 100 * 128 + 57, so
    // it gives 57 with the continuation bit, b9, then 100, 64. UINT64_MAX fills nine groups and
    // leaves one bit for the tenth byte.
    const std::vector<std::pair<uint64_t, std::string>> cases = {
        {0, "00"},
        {2, "02"},
        {127, "7f"},
        {128, "80 01"},
        {129, "81 01"},
        {130, "82 01"},
        {300, "ac 02"},
        {12857, "b9 64"},
        {UINT64_MAX, "ff ff ff ff ff ff ff ff ff 01"},
    };
    for (const auto& [value, hex] : cases) {
        SCOPED_TRACE(value);
        ScriptedStream out;
        ASSERT_TRUE(out.writeFormat(1, "V", value));
        EXPECT_EQ(hexBytes(out.written()), hex);
        EXPECT_EQ(out.writes.size(), 1u);  // the whole encoding in one write
        ScriptedStream in(out.written(), 1);
        // Starts at a value that no row expects, so a read that stores nothing is noticed.
        uint64_t read = 12345;
        ASSERT_TRUE(in.readFormat(1, "V", &read));
        EXPECT_EQ(read, value);
    }
}

TEST_F(IOAbstractTest, SignedVarintFoldsSignAndMagnitude)
{
    // 63 doubles to 126, one byte, while -64 becomes 129 and needs two. INT64_MAX and -INT64_MAX
    // differ only in the lowest bit, and INT64_MIN takes the otherwise unused code 1.
    const std::vector<std::pair<int64_t, std::string>> cases = {
        {0, "00"},
        {1, "02"},
        {-1, "03"},
        {63, "7e"},
        {-64, "81 01"},
        {INT64_MAX, "fe ff ff ff ff ff ff ff ff 01"},
        {-INT64_MAX, "ff ff ff ff ff ff ff ff ff 01"},
        {INT64_MIN, "01"},
    };
    for (const auto& [value, hex] : cases) {
        SCOPED_TRACE(value);
        ScriptedStream out;
        ASSERT_TRUE(out.writeFormat(0, "v", value));
        EXPECT_EQ(hexBytes(out.written()), hex);
        ScriptedStream in(out.written());
        int64_t read = 12345;
        ASSERT_TRUE(in.readFormat(0, "v", &read));
        EXPECT_EQ(read, value);
    }
}

TEST_F(IOAbstractTest, UnsignedVarintStopsAfterTenBytes)
{
    // Ten bytes: bits beyond the 64th are dropped.
    ScriptedStream tenBytes(bytes({0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f}));
    uint64_t value = 0;
    ASSERT_TRUE(tenBytes.readFormat(1, "V", &value));
    // The first nine bytes fill bits 0 to 62; of the tenth byte's seven set bits only the lowest
    // fits, as bit 63.
    EXPECT_EQ(value, UINT64_MAX);

    // An eleventh byte is never read: the value is refused.
    std::string endless(20, static_cast<char>(0x80));
    ScriptedStream hostile(endless);
    EXPECT_FALSE(hostile.readFormat(1, "V", &value));
    // Ten of the twenty bytes are used: the limit ends the read, not the end of the input.
    EXPECT_EQ(hostile.consumed(), 10u);

    ScriptedStream signedHostile(endless);
    int64_t signedValue = 0;
    // v decodes through the same varint reader, so the limit holds before any unfolding.
    EXPECT_FALSE(signedHostile.readFormat(1, "v", &signedValue));
    EXPECT_EQ(signedHostile.consumed(), 10u);

    ScriptedStream truncated(bytes({0x80, 0x80}));
    // Here the input ends while the continuation bit still asks for more, so the failure comes
    // from the missing byte and not from the ten-byte limit.
    EXPECT_FALSE(truncated.readFormat(1, "V", &value));
}

// ---- groups ----------------------------------------------------------------------------------

TEST_F(IOAbstractTest, GroupsWriteAndReadArrays)
{
    const uint32_t words[3] = {1, 0x01020304, 0xffffffff};
    ScriptedStream out;
    ASSERT_TRUE(out.writeFormat(1, "[4]", 3, words));
    EXPECT_EQ(hexBytes(out.written()), "01 00 00 00 04 03 02 01 ff ff ff ff");

    ScriptedStream zeros;
    // A group of n takes a count but no address; an extra argument here would be read as the next
    // code's value.
    ASSERT_TRUE(zeros.writeFormat(1, "[n]", 5));
    EXPECT_EQ(hexBytes(zeros.written()), "00 00 00 00 00");

    // A group holds one code; the codes after it take their own arguments.
    const uint16_t halves[2] = {0x0102, 0x0304};
    const uint64_t counts[2] = {300, 1};
    ScriptedStream mixed;
    // The arguments follow the format from left to right: count and address for [2], the value for
    // 1, then count and address for [V]. 300 encodes as ac 02 and 1 as 01.
    ASSERT_TRUE(mixed.writeFormat(0, "[2]1[V]", 2, halves, 0x7f, 2, counts));
    EXPECT_EQ(hexBytes(mixed.written()), "01 02 03 04 7f ac 02 01");

    // The three 9s are there for [n] to drop. The 0x55 after them reaches last only if the groups
    // consumed exactly their own bytes.
    ScriptedStream in(mixed.written() + bytes({9, 9, 9, 0x55}), 1);
    uint16_t readHalves[2] = {};
    uint8_t single = 0, last = 0;
    uint64_t readCounts[2] = {};
    ASSERT_TRUE(in.readFormat(0, "[2]1[V][n]1", 2, readHalves, &single, 2, readCounts, 3, &last));
    EXPECT_EQ(readHalves[0], 0x0102);
    EXPECT_EQ(readHalves[1], 0x0304);
    EXPECT_EQ(single, 0x7f);
    EXPECT_EQ(readCounts[0], 300u);
    EXPECT_EQ(readCounts[1], 1u);
    EXPECT_EQ(last, 0x55);
}

TEST_F(IOAbstractTest, SignedAndFloatGroupsUseTheirElementWidths)
{
    const int64_t values[3] = {-1, 0, INT64_MIN};
    // Group elements are floats in memory, unlike a single f, which arrives as a double. Reading
    // them at a width of 8 would merge both into one value.
    const float floats[2] = {1.5f, -0.5f};
    ScriptedStream out;
    ASSERT_TRUE(out.writeFormat(1, "[v][f]", 3, values, 2, floats));
    // The first three bytes are the folded -1, 0 and INT64_MIN; the rest are two floats of four
    // bytes each, low byte first.
    EXPECT_EQ(hexBytes(out.written()), "03 00 01 00 00 c0 3f 00 00 00 bf");
    ScriptedStream in(out.written());
    int64_t readValues[3] = {};
    float readFloats[2] = {};
    ASSERT_TRUE(in.readFormat(1, "[v][f]", 3, readValues, 2, readFloats));
    EXPECT_EQ(readValues[0], -1);
    EXPECT_EQ(readValues[2], INT64_MIN);
    EXPECT_EQ(readFloats[0], 1.5f);
    EXPECT_EQ(readFloats[1], -0.5f);
}

// ---- exact reads, delimited reads, copies and skips -------------------------------------------

TEST_F(IOAbstractTest, ReadFullyAssemblesOneByteReads)
{
    ScriptedStream stream("0123456789", 1);
    char destination[8] = {};
    ASSERT_TRUE(stream.readFully(destination, 7));
    EXPECT_EQ(std::string(destination, 7), "0123456");
    // One read for each byte, and none after the seventh.
    EXPECT_EQ(stream.reads, 7);

    // The bytes that arrived before a failure stay in the destination.
    char rest[8] = {};
    // Only three bytes are left of the five wanted. The array starts as zeros, so the text made
    // from it ends after them.
    EXPECT_FALSE(stream.readFully(rest, 5));
    EXPECT_EQ(std::string(rest), "789");
}

TEST_F(IOAbstractTest, AStreamThatReportsSuccessWithoutBytesEndsTheLoops)
{
    ScriptedStream liar("abc");
    // Without the check for got == 0 these loops would never end. copyFrom needs its own check
    // because it calls read directly, while skip relies on the one in readFully.
    liar.lieAboutProgress = true;
    char destination[4];
    EXPECT_FALSE(liar.readFully(destination, 3));
    BaseBuffer sink;
    EXPECT_FALSE(sink.copyFrom(&liar, 3));
    EXPECT_FALSE(liar.skip(3));
}

TEST_F(IOAbstractTest, ReadUntilStopsAfterTheDelimiter)
{
    ScriptedStream stream("GET / HTTP/1.1\r\nHost: h\r\n\r\nbody", 1);
    auto* line = new (0) BaseBuffer();
    // Old content that must be gone after the first readUntil, which empties the buffer before
    // reading.
    line->appendBytes("old", 3);
    ASSERT_TRUE(stream.readUntil("\r\n", line, 4096));
    EXPECT_EQ(textOf(line), "GET / HTTP/1.1\r\n");
    // Starts exactly at "Host", which shows that the first call took nothing beyond its delimiter.
    ASSERT_TRUE(stream.readUntil("\r\n\r\n", line, 4096));
    EXPECT_EQ(textOf(line), "Host: h\r\n\r\n");

    // An empty delimiter: true at once, with an empty buffer and nothing read.
    int readsBefore = stream.reads;
    ASSERT_TRUE(stream.readUntil("", line, 4096));
    EXPECT_EQ(line->length(), 0u);
    EXPECT_EQ(stream.reads, readsBefore);

    // The end of the stream before the delimiter fails, keeping what was read.
    EXPECT_FALSE(stream.readUntil("\r\n", line, 4096));
    EXPECT_EQ(textOf(line), "body");
}

TEST_F(IOAbstractTest, ReadUntilRefusesLinesLongerThanTheMaximum)
{
    auto* line = new (0) BaseBuffer();
    ScriptedStream exact("abc\r\nmore");
    // The line with its delimiter is exactly five bytes long, so the limit counts the delimiter
    // and is inclusive.
    ASSERT_TRUE(exact.readUntil("\r\n", line, 5));
    EXPECT_EQ(textOf(line), "abc\r\n");

    ScriptedStream tooLong("abcd\r\n");
    EXPECT_FALSE(tooLong.readUntil("\r\n", line, 5));
    // The fifth byte is only half of the delimiter; the missing \n is never fetched, as the
    // consumed count shows.
    EXPECT_EQ(textOf(line), "abcd\r");
    EXPECT_EQ(tooLong.consumed(), 5u);

    ScriptedStream endless(std::string(100000, 'x'));
    EXPECT_FALSE(endless.readUntil("\n", line, 64));
    // The limit bounds what is buffered even when the delimiter never comes.
    EXPECT_EQ(line->length(), 64u);
}

TEST_F(IOAbstractTest, CopyFromWritesExactlyWhatEachReadDelivered)
{
    // The letters repeat every 26 bytes and 1024 is not a multiple of 26, so a repeated or swapped
    // block would change the text.
    std::string source;
    for (int i = 0; i < 3000; ++i)
        source += static_cast<char>('a' + i % 26);

    ScriptedStream whole(source);
    ScriptedStream sink;
    ASSERT_TRUE(sink.copyFrom(&whole, 3000));
    EXPECT_EQ(sink.written(), source);
    // 3000 bytes split into 1024, 1024 and 952.
    ASSERT_EQ(sink.writes.size(), 3u);
    EXPECT_EQ(sink.writes[0].size(), 1024u);
    EXPECT_EQ(sink.writes[2].size(), 952u);

    // Reads capped at 700 give writes of 700, 700 and 600: each write follows the delivered size,
    // not the 1024-byte block.
    ScriptedStream trickle(source, 700);
    ScriptedStream trickleSink;
    ASSERT_TRUE(trickleSink.copyFrom(&trickle, 2000));
    EXPECT_EQ(trickleSink.written(), source.substr(0, 2000));
    ASSERT_EQ(trickleSink.writes.size(), 3u);
    EXPECT_EQ(trickleSink.writes[2].size(), 600u);
    EXPECT_EQ(trickle.consumed(), 2000u);  // never reads past the count

    ScriptedStream nothingAsked(source);
    ASSERT_TRUE(sink.copyFrom(&nothingAsked, 0));
    // A count of 0 succeeds without asking the source for anything.
    EXPECT_EQ(nothingAsked.reads, 0);

    ScriptedStream tooShort("abc");
    // One byte more than the source holds is enough to fail the copy.
    EXPECT_FALSE(sink.copyFrom(&tooShort, 4));
    ScriptedStream broken;
    broken.failWrites = true;
    ScriptedStream more("abc");
    EXPECT_FALSE(broken.copyFrom(&more, 3));
    // The null source is refused before the count is looked at.
    EXPECT_FALSE(sink.copyFrom(nullptr, 1));
}

TEST_F(IOAbstractTest, DefaultSkipMovesByExactlyTheCount)
{
    std::string input(40000, 'x');
    input += "yz";
    // The cap of 3000 is below the skip block of 16384, so each block needs several reads. Reading
    // y next proves that no short read was counted as a full block.
    ScriptedStream trickle(input, 3000);
    ASSERT_TRUE(trickle.skip(40000));
    char next = 0;
    ASSERT_TRUE(trickle.readFully(&next, 1));
    EXPECT_EQ(next, 'y');

    ScriptedStream shortStream("abc");
    EXPECT_FALSE(shortStream.skip(4));
    ScriptedStream untouched("abc");
    EXPECT_TRUE(untouched.skip(0));
    // Skipping 0 bytes must not touch the stream, not even with an empty read.
    EXPECT_EQ(untouched.reads, 0);
}

TEST_F(IOAbstractTest, WriteBufferAndWriteStringMakeOneWriteWithoutTerminator)
{
    ScriptedStream out;
    // The zero in the middle shows that the length comes from the buffer and not from a
    // terminator.
    BaseBuffer buffer("a\0b", 3);
    ASSERT_TRUE(out.writeBuffer(&buffer));
    ASSERT_TRUE(out.writeString(BaseString::stringWithCString("cd")));
    // One write for each call, so a stream that treats every write as a unit sees the whole buffer
    // or string at once.
    ASSERT_EQ(out.writes.size(), 2u);
    EXPECT_EQ(out.writes[0], std::string("a\0b", 3));
    EXPECT_EQ(out.writes[1], "cd");
    EXPECT_FALSE(out.writeBuffer(nullptr));
    EXPECT_FALSE(out.writeString(nullptr));
}

}  // namespace
