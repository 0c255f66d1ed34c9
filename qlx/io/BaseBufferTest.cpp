/*
 * Exercises BaseBuffer from construction and growth through stream use, searches, derived buffers
 * and descriptions to real files. The tests run on fixtures holding an autorelease pool, so
 * buffers made by bufferOf need no release; the file tests add a temporary folder. Many tests walk
 * a table of cases, with SCOPED_TRACE naming the case that fails. After operations that change the
 * length, isTerminated often checks the 0 behind the data as well as the content. The failure
 * tests also check that the old content, in memory or on disk, is still there.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/posix/PosixTestSupport.h"
#include "platform/testing/TemporaryFolder.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/io/IOTestSupport.h"
#include "qlx/testing/BaseStringText.h"

namespace {

// Taking the size from the std::string keeps NUL bytes inside the data. The resulting block is
// exactly one byte larger than the content, so a first append has to grow it.
BaseBuffer* bufferOf(const std::string& bytes)
{
    return new (0) BaseBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// The terminating 0 after the data, which lets the data be read as text.
bool isTerminated(const BaseBuffer* buffer)
{
    // The capacity is compared first so that the byte read lies inside the block. A buffer without
    // a block has capacity 0 and yields false before its null pointer is used.
    return buffer->capacity() > buffer->length() && buffer->bytes()[buffer->length()] == 0;
}

std::string fileContent(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    // Inserting an empty file's buffer sets the fail state of content, but str() still returns an
    // empty string, which is what the tests of empty files expect.
    content << in.rdbuf();
    return content.str();
}

void writeFile(const std::string& path, const std::string& content)
{
    // The stream is a temporary, closed at the end of this statement, so the content has reached
    // the file before a test goes on.
    std::ofstream(path, std::ios::binary) << content;
}

class BaseBufferTest : public ::testing::Test {
protected:
    // googletest builds a new fixture for each test, so the pool covers one test and takes the
    // objects made in it along when it ends.
    BaseAutoreleasePool pool;
};

// ---- construction and growth ------------------------------------------------------------

TEST_F(BaseBufferTest, ConstructionGivesTerminatedBlocks)
{
    BaseBuffer empty;
    EXPECT_EQ(empty.capacity(), 256u);
    EXPECT_EQ(empty.length(), 0u);
    EXPECT_TRUE(isTerminated(&empty));

    BaseBuffer reserved(1000u);
    EXPECT_EQ(reserved.capacity(), 1001u);
    EXPECT_EQ(reserved.length(), 0u);

    // The length is passed explicitly because the data holds a NUL; measuring it as text would
    // stop after "a".
    BaseBuffer copied("a\0c", 3);
    EXPECT_EQ(textOf(&copied), std::string("a\0c", 3));
    EXPECT_EQ(copied.capacity(), 4u);
    EXPECT_TRUE(isTerminated(&copied));
}

TEST_F(BaseBufferTest, ABufferWithoutABlockStillGrows)
{
    // A capacity whose block would pass 32 bits cannot be had.
    BaseBuffer none(UINT32_MAX);
    EXPECT_EQ(none.capacity(), 0u);
    EXPECT_EQ(none.bytes(), nullptr);
    char block[4];
    uint32_t count = sizeof block;
    // With no block, length and position are both 0, so the read fails before it would touch the
    // null data. The two searches below likewise answer from the lengths alone.
    EXPECT_FALSE(none.read(block, count));
    EXPECT_TRUE(none.hasPrefix(""));
    EXPECT_FALSE(none.containsString("a"));

    // The append needs 4 bytes, twice the capacity is 0, and so the minimum of 256 decides the
    // size of the first block.
    EXPECT_EQ(none.appendBytes("xyz", 3), 3u);
    EXPECT_EQ(none.capacity(), 256u);
    EXPECT_EQ(textOf(&none), "xyz");
    EXPECT_TRUE(isTerminated(&none));
}

TEST_F(BaseBufferTest, GrowthAtLeastDoublesAndKeepsTheTerminator)
{
    BaseBuffer buffer;
    std::string expected;
    std::vector<uint32_t> capacities;
    for (int i = 0; i < 40; ++i) {
        std::string chunk(100, static_cast<char>('A' + i % 26));
        ASSERT_EQ(buffer.appendBytes(chunk.data(), 100), expected.size() + 100);
        expected += chunk;
        ASSERT_TRUE(isTerminated(&buffer));
        // Records a capacity only when it changes. The third append needs 301 bytes and moves 256
        // to 512; the sixth (601), eleventh (1101) and twenty-first (2101) cause the other steps,
        // and the last needs 4001, which fits in 4096.
        if (capacities.empty() || capacities.back() != buffer.capacity())
            capacities.push_back(buffer.capacity());
    }
    EXPECT_EQ(textOf(&buffer), expected);
    EXPECT_EQ(capacities, (std::vector<uint32_t> {256, 512, 1024, 2048, 4096}));

    // One append larger than twice the capacity grows to just what it needs.
    std::string big(10000, 'z');
    buffer.appendBytes(big.data(), 10000);
    EXPECT_EQ(buffer.capacity(), 4000u + 10000u + 1u);
}

TEST_F(BaseBufferTest, AppendingItsOwnBytesWhileGrowing)
{
    // Six doublings take 10 bytes to 640. The block starts at 11 bytes and has to grow at the
    // first, fifth and sixth append, for 21, 321 and 641 bytes, each time with the source inside
    // the block being resized.
    auto* buffer = bufferOf("0123456789");
    for (int i = 0; i < 6; ++i)
        ASSERT_NE(buffer->appendBytes(buffer->bytes(), buffer->length()), 0u);
    EXPECT_EQ(buffer->length(), 640u);
    for (uint32_t i = 0; i < buffer->length(); ++i)
        ASSERT_EQ(buffer->bytes()[i], static_cast<char>('0' + i % 10)) << i;
}

TEST_F(BaseBufferTest, AFailedGrowthIsReportedAndLosesNothing)
{
    auto* buffer = bufferOf("abc");
    // A length beyond 32 bits cannot be held: nothing is copied from the
    // (deliberately too short) source.
    EXPECT_EQ(buffer->appendBytes("d", UINT32_MAX - 2), 0u);
    // Three bytes held, 4294967293 more and the terminator make 4294967297, above the largest
    // block, so the append is refused before the source is read.
    EXPECT_FALSE(buffer->write("d", UINT32_MAX - 2));
    // A length of UINT32_MAX would fit in 32 bits, but its terminator would not.
    EXPECT_FALSE(buffer->setLength(UINT32_MAX));
    EXPECT_EQ(textOf(buffer), "abc");
    EXPECT_TRUE(isTerminated(buffer));

    // The buffer stays usable.
    EXPECT_NE(buffer->appendByte('d'), nullptr);
    EXPECT_EQ(textOf(buffer), "abcd");
}

TEST_F(BaseBufferTest, SetLength)
{
    BaseBuffer grown;
    ASSERT_TRUE(grown.setLength(4095));
    ASSERT_EQ(grown.capacity(), 4096u);
    // Emptying replaces the 4096-byte block by one of 256 bytes, where a cut to another length
    // would keep it.
    ASSERT_TRUE(grown.setLength(0));
    EXPECT_EQ(grown.capacity(), 256u);
    EXPECT_EQ(grown.length(), 0u);
    EXPECT_TRUE(isTerminated(&grown));

    BaseBuffer zeros;
    ASSERT_TRUE(zeros.setLength(10));
    EXPECT_EQ(textOf(&zeros), std::string(10, '\0'));

    // Growing past the capacity gives exactly length + 1 bytes, zero-filled.
    ASSERT_TRUE(zeros.setLength(300));
    EXPECT_EQ(zeros.capacity(), 301u);
    EXPECT_EQ(textOf(&zeros), std::string(300, '\0'));

    auto* cut = bufferOf("abcdef");
    // Position 5 is valid for six bytes but lies beyond the cut to three, so setLength has to move
    // it.
    ASSERT_TRUE(cut->seek(5));
    ASSERT_TRUE(cut->setLength(3));
    EXPECT_EQ(textOf(cut), "abc");
    EXPECT_TRUE(isTerminated(cut));
    EXPECT_EQ(cut->tell(), 3);  // the position follows the cut
    // Bytes cut and grown again come back as zeros.
    ASSERT_TRUE(cut->setLength(5));
    // The 7-byte block is large enough for five bytes, so nothing is reallocated. The old "e" is
    // still in it after the cut and disappears only because setLength clears the bytes it adds.
    EXPECT_EQ(textOf(cut), std::string("abc\0\0", 5));
}

// ---- the buffer as a stream -------------------------------------------------------------------

TEST_F(BaseBufferTest, AppendModeBehavesAsAQueue)
{
    BaseBuffer queue;
    char byte = 0;
    uint32_t count = 1;
    // A failed read also reports through count, which drops from 1 to 0.
    EXPECT_FALSE(queue.read(&byte, count));
    EXPECT_EQ(count, 0u);

    ASSERT_TRUE(queue.write("abc", 3));
    EXPECT_EQ(queue.tell(), 0);  // appending does not move the position
    for (char expected : std::string("abc")) {
        // read stores the delivered number in count, so it has to be set again before each call.
        count = 1;
        ASSERT_TRUE(queue.read(&byte, count));
        EXPECT_EQ(count, 1u);
        EXPECT_EQ(byte, expected);
    }
    count = 1;
    EXPECT_FALSE(queue.read(&byte, count));

    // A request of zero bytes succeeds; a large one delivers what is there.
    ASSERT_TRUE(queue.write("defg", 4));
    count = 0;
    // Four bytes are waiting, yet a request for none succeeds without moving the position, as the
    // next read, which still gets all of "defg", shows.
    EXPECT_TRUE(queue.read(&byte, count));
    char block[16];
    count = sizeof block;
    ASSERT_TRUE(queue.read(block, count));
    EXPECT_EQ(std::string(block, count), "defg");
}

TEST_F(BaseBufferTest, SeekTellAndSize)
{
    auto* buffer = bufferOf("abcd");
    EXPECT_EQ(buffer->size(), 4);
    // The length itself is a valid position, the end of the data. The refused seeks to 5 and -1
    // leave it where it was.
    EXPECT_TRUE(buffer->seek(4));
    EXPECT_EQ(buffer->tell(), 4);
    EXPECT_FALSE(buffer->seek(5));
    EXPECT_FALSE(buffer->seek(-1));
    EXPECT_EQ(buffer->tell(), 4);
    EXPECT_TRUE(buffer->seek(1));
    char byte;
    uint32_t count = 1;
    ASSERT_TRUE(buffer->read(&byte, count));
    EXPECT_EQ(byte, 'b');
}

TEST_F(BaseBufferTest, OverwriteModeWritesFromThePosition)
{
    struct Case {
        uint32_t position;
        std::string written;
        std::string expected;
        int64_t positionAfter;
    };
    // The cases place the written bytes inside the data, across its end, entirely behind it and
    // exactly over it. Writing "Q" at 1 appends nothing and ends at 2, while "ef" at 4 has nothing
    // to overwrite and is appended whole.
    const std::vector<Case> cases = {
        {2, "XYZ", "abXYZ", 5},
        {1, "Q", "aQcd", 2},
        {4, "ef", "abcdef", 6},
        {0, "WXYZ", "WXYZ", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        auto* buffer = bufferOf("abcd");
        // Each case gets its own buffer since a write changes both the data and the position.
        buffer->setOverwrite(true);
        ASSERT_TRUE(buffer->seek(c.position));
        ASSERT_TRUE(buffer->write(c.written.data(), static_cast<uint32_t>(c.written.size())));
        EXPECT_EQ(textOf(buffer), c.expected);
        EXPECT_EQ(buffer->tell(), c.positionAfter);
        EXPECT_TRUE(isTerminated(buffer));
    }
}

TEST_F(BaseBufferTest, InheritedStreamOperationsWorkOnTheBuffer)
{
    auto* buffer = bufferOf("line one\r\nline two\r\n");
    auto* line = new (0) BaseBuffer();
    ASSERT_TRUE(buffer->skip(5));
    // Reading starts after the five skipped bytes, and the delimiter is delivered as part of the
    // line.
    ASSERT_TRUE(buffer->readUntil("\r\n", line, 100));
    EXPECT_EQ(textOf(line), "one\r\n");
    // Only the ten bytes of the second line remain at this point.
    EXPECT_FALSE(buffer->skip(100));  // fewer bytes are left than asked

    // A buffer is the usual sink of the formatted writer.
    BaseBuffer sink;
    // The sink can be read back without a seek: writing in append mode left the position at 0, in
    // front of both numbers.
    ASSERT_TRUE(sink.writeFormat(1, "88", uint64_t {1}, uint64_t {2}));
    uint64_t first = 0, second = 0;
    ASSERT_TRUE(sink.readFormat(1, "88", &first, &second));
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 2u);
    // The two numbers have been consumed, so a third finds no bytes.
    EXPECT_FALSE(sink.readFormat(1, "8", &first));
}

// ---- searches --------------------------------------------------------------------------------------

TEST_F(BaseBufferTest, PrefixSuffixAndContains)
{
    auto* buffer = bufferOf("--boundary\r\n");
    EXPECT_TRUE(buffer->hasPrefix("--"));
    EXPECT_TRUE(buffer->hasPrefix(""));
    // One byte longer than the data, so the length check answers before any bytes are compared.
    EXPECT_FALSE(buffer->hasPrefix("--boundary\r\n!"));
    EXPECT_TRUE(buffer->hasSuffix("\r\n"));
    EXPECT_TRUE(buffer->hasSuffix("--boundary\r\n"));
    EXPECT_FALSE(buffer->hasSuffix("\n\r"));
    EXPECT_TRUE(buffer->containsString("bound"));
    EXPECT_FALSE(buffer->containsString("bound\n"));
    // An empty text counts as a prefix but is not contained: containsString goes through
    // lastIndexOfBytes, which refuses an empty pattern.
    EXPECT_FALSE(buffer->containsString(""));
}

TEST_F(BaseBufferTest, LastIndexOfBytes)
{
    struct Case {
        std::string data;
        std::string pattern;
        bool found;
        uint32_t index;
    };
    // "ab" in "abab" is found at 2 and not at 0, since the search runs from the end. The last case
    // has NUL bytes in both data and pattern and shows that lengths, not terminators, bound the
    // comparison.
    const std::vector<Case> cases = {
        {"abc", "c", true, 2},
        {"abc", "abc", true, 0},
        {"abab", "b", true, 3},
        {"abab", "ab", true, 2},
        {"abc", "abcd", false, 0},
        {"abc", "", false, 0},
        {std::string("a\0b\0b", 5), std::string("\0b", 2), true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data + "/" + c.pattern);
        // Starts from a value that no case expects, so a found pattern whose index was not stored
        // would show.
        uint32_t index = 99;
        EXPECT_EQ(bufferOf(c.data)->lastIndexOfBytes(c.pattern.data(), static_cast<uint32_t>(c.pattern.size()), &index),
                  c.found);
        if (c.found) {
            EXPECT_EQ(index, c.index);
        }
    }
}

TEST_F(BaseBufferTest, CopyBetweenDelimiters)
{
    struct Case {
        std::string data;
        uint32_t capacity;
        uint32_t start;
        std::string expected;
    };
    // Capacity 4 leaves room for three bytes and the terminator, capacity 1 for the terminator
    // alone. Starting at 5 in a="x"; b="yz" passes the first pair of quotes, so "yz" is found. In
    // a="x" the same start equals the length and nothing is searched.
    const std::vector<Case> cases = {
        {"name=\"file.txt\"", 64, 0, "file.txt"},
        {"name=\"file.txt\"", 4, 0, "fil"},
        {"name=\"file.txt\"", 1, 0, ""},
        {"name=\"file.txt", 64, 0, ""},
        {"a=\"x\"; b=\"yz\"", 64, 5, "yz"},
        {"a=\"x\"", 64, 5, ""},
        {"a=\"x\"", 64, 50, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data + " from " + std::to_string(c.start));
        char destination[64];
        // Filled with a visible character so that a missing terminator would show up as trailing #
        // signs.
        std::memset(destination, '#', sizeof destination);
        // The call overwrites its capacity argument with the number of bytes copied, so it gets a
        // copy of the case's value.
        uint32_t capacity = c.capacity;
        bufferOf(c.data)->copyBetweenDelimiters("\"", destination, capacity, c.start);
        EXPECT_EQ(capacity, c.expected.size());
        EXPECT_EQ(std::string(destination), c.expected);
    }
    // No room at all: nothing is written.
    char untouched = '#';
    uint32_t none = 0;
    // With capacity 0 there is no room even for the terminator, so the destination must stay as it
    // was.
    bufferOf("\"x\"")->copyBetweenDelimiters("\"", &untouched, none, 0);
    EXPECT_EQ(untouched, '#');
    EXPECT_EQ(none, 0u);
}

TEST_F(BaseBufferTest, ByteSumTakesBytesAsUnsigned)
{
    EXPECT_EQ(BaseBuffer().byteSum(), 0u);
    // The sum is 255 + 1 + 128 = 384. Two of the three bytes would be negative as signed chars and
    // pull it below zero.
    EXPECT_EQ(bufferOf("\xff\x01\x80")->byteSum(), 0xffu + 1 + 0x80);
}

// ---- derived buffers ------------------------------------------------------------------------------

TEST_F(BaseBufferTest, BufferByReplacingRange)
{
    auto* source = bufferOf("hello world");
    struct Case {
        uint32_t start;
        uint32_t count;
        std::string bytes;
        std::string expected;
    };
    // A count of 0 inserts, and one reaching past the end drops the whole tail. With UINT32_MAX
    // the end is 6 + 4294967295 = 4294967301; in 32 bits it would wrap to 5, and " world" would
    // wrongly be appended again.
    const std::vector<Case> cases = {
        {6, 5, "there", "hello there"},
        {0, 5, "HELLO", "HELLO world"},
        {5, 0, ",", "hello, world"},
        {6, 100, "you", "hello you"},
        {6, UINT32_MAX, "", "hello "},
        {10, 1, "d!", "hello world!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        BaseBuffer* result =
            source->bufferByReplacingRange(c.start, c.count, c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
        EXPECT_EQ(textOf(result), c.expected);
    }
    // Start 11 equals the length, so there is no byte to replace and the answer is null, even for
    // a pure insertion.
    EXPECT_EQ(source->bufferByReplacingRange(11, 0, "x", 1), nullptr);
    // One source serves all the cases, which works only because each result is built in a new
    // buffer.
    EXPECT_EQ(textOf(source), "hello world");
}

TEST_F(BaseBufferTest, BufferByReplacingOccurrences)
{
    struct Case {
        std::string data;
        std::string pattern;
        std::string replacement;
        std::string expected;
    };
    // Replaced text is not searched again, so "-" can become "--" and "ab" become "ab!" without an
    // endless loop. In "aaa" the match at 0 uses up two bytes and the one left over is too short
    // for another.
    const std::vector<Case> cases = {
        {"aaa", "aa", "b", "ba"},
        {"a-b-c", "-", "", "abc"},
        {"a-b-c", "-", "--", "a--b--c"},
        {"abc", "x", "y", "abc"},
        {"abab", "ab", "ab!", "ab!ab!"},
        {"xab", "ab", "", "x"},
        {"", "a", "b", ""},
        {"abc", "", "z", "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data + ": " + c.pattern + " -> " + c.replacement);
        BaseBuffer* result = bufferOf(c.data)->bufferByReplacingOccurrences(
            c.pattern.data(), static_cast<uint32_t>(c.pattern.size()), c.replacement.data(),
            static_cast<uint32_t>(c.replacement.size()));
        EXPECT_EQ(textOf(result), c.expected);
    }
}

TEST_F(BaseBufferTest, EqualityCopyAndClassName)
{
    // The first and third buffers differ only behind a NUL, so a comparison as text would take
    // them for equal.
    auto* a = bufferOf(std::string("x\0y", 3));
    auto* b = bufferOf(std::string("x\0y", 3));
    auto* c = bufferOf(std::string("x\0z", 3));
    EXPECT_TRUE(BaseObject::areEqual(a, b));
    EXPECT_FALSE(BaseObject::areEqual(a, c));
    EXPECT_FALSE(BaseObject::areEqual(a, bufferOf("x")));
    EXPECT_TRUE(BaseObject::hasClassName(a, "BaseBuffer"));

    // copy hands its reference to the caller; adoptRef takes that one over without adding another,
    // hence the count of 1.
    auto copy = adoptRef(a->copy(0));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->retainCount(), 1);
    EXPECT_TRUE(BaseObject::areEqual(copy.get(), a));
    // Equal content but different blocks, so changing one buffer cannot alter the other.
    EXPECT_NE(copy->bytes(), a->bytes());
}

TEST_F(BaseBufferTest, HexDumpPutsSixteenBytesALine)
{
    // Sixteen bytes fill the first line and the seventeenth opens the second. Its value 0xAB also
    // checks the letters among the digits and a byte with its top bit set.
    std::string bytes;
    for (int i = 0; i < 17; ++i)
        bytes += static_cast<char>(i == 16 ? 0xAB : i);
    BaseBuffer* buffer = bufferOf(bytes);
    EXPECT_EQ(std::string(buffer->hexDump(17)->view()),
              "BUFFER (\n  00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f \n  ab )\n");
    EXPECT_EQ(std::string(buffer->hexDump(2)->view()), "BUFFER (\n  00 01 )\n");
    // A count above the length is reduced to the length, so both dumps are the same.
    EXPECT_EQ(std::string(buffer->hexDump(100)->view()), std::string(buffer->hexDump(17)->view()));
    EXPECT_EQ(std::string(buffer->hexDump(0)->view()), "BUFFER ()\n");
    BaseBuffer empty;
    EXPECT_EQ(std::string(empty.hexDump(5)->view()), "BUFFER ()\n");
}

TEST_F(BaseBufferTest, TextDescriptions)
{
    BaseBuffer* buffer = bufferOf("a\"<\n");
    // The value 5 matches no format and falls to the default branch with an empty text. In the
    // header cases the entry count is the buffer's length of 4, and the header appears once
    // although the JSON text comes from BaseString.
    struct Case {
        uint32_t format;
        const char* text;
    } cases[] = {
        {BaseFormatDebug, "BUFFER (\n  61 22 3c 0a )\n"},
        {BaseFormatXMLPropertyList, "<data>BUFFER (\n  61 22 3c 0a )\n</data>"},
        {BaseFormatJSON, "\"a\\\"<\\n\""},
        {BaseFormatJSON | BaseFormatCompact, "\"a\\\"<\\n\""},
        {BaseFormatQuotedPropertyList, "\"a\\\"<\\n\""},
        {BaseFormatRaw, "a\"<\n"},
        {5, ""},  // not a format
        {0x28, "BaseBuffer 4 entries  :\nBUFFER (\n  61 22 3c 0a )\n"},
        {BaseFormatJSON | BaseFormatHeaderClassName, "// BaseBuffer \n\"a\\\"<\\n\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(buffer->toString(c.format)->view()), c.text) << c.format;
    // Bytes after a NUL are part of the text.
    EXPECT_EQ(std::string(bufferOf(std::string("a\0b", 3))->toString(BaseFormatJSON)->view()), "\"a\\u0000b\"");
}

// ---- files ------------------------------------------------------------------------------------------

class BaseBufferFileTest : public BaseBufferTest {
protected:
    BaseString* path(const char* name) { return BaseString::stringWithCString(folder.file(name).c_str()); }
    TemporaryFolder folder;
};

TEST_F(BaseBufferFileTest, WholeFileRoundTrip)
{
    ASSERT_FALSE(folder.path().empty());
    std::string content;
    // Since 7 is odd, i * 7 runs through all 256 byte values, NUL included. 5000 bytes also make
    // readFile take several rounds: four full blocks of 1024 and one of 904.
    for (int i = 0; i < 5000; ++i)
        content += static_cast<char>(i * 7);
    // The format word has no influence here, as writeToFile ignores it and stores the plain bytes.
    ASSERT_TRUE(bufferOf(content)->writeToFile(path("data.bin"), 128));
    EXPECT_EQ(fileContent(folder.file("data.bin")), content);

    // Reading appends to what the buffer holds.
    auto* read = bufferOf("head:");
    ASSERT_TRUE(read->readFile(path("data.bin")));
    EXPECT_EQ(textOf(read), "head:" + content);
    EXPECT_TRUE(isTerminated(read));

    BaseBuffer empty;
    ASSERT_TRUE(empty.writeToFile(path("empty"), 128));
    EXPECT_EQ(fileContent(folder.file("empty")), "");
    // The first fread returns 0 without an error, so reading an empty file is a success that
    // appends nothing.
    ASSERT_TRUE(empty.readFile(path("empty")));
    EXPECT_EQ(empty.length(), 0u);
}

TEST_F(BaseBufferFileTest, WritingReplacesTheWholeFileAndLeavesNoTemporaryFile)
{
    // The old content is far longer than the nine new bytes, so writing over it without cutting
    // would leave a visible tail of "o".
    writeFile(folder.file("doc.json"), std::string(3000, 'o'));
    ASSERT_TRUE(bufferOf("{\"new\":1}")->writeToFile(path("doc.json"), 128));
    EXPECT_EQ(fileContent(folder.file("doc.json")), "{\"new\":1}");
    EXPECT_EQ(folder.entries(), std::vector<std::string> {"doc.json"});
}

TEST_F(BaseBufferFileTest, FileFailuresAreReported)
{
    BaseBuffer buffer("abc", 3);
    EXPECT_FALSE(buffer.readFile(path("missing")));
    // On POSIX systems such as Linux a folder can be opened for reading and fails only at the
    // first read, so this reaches the ferror check rather than the fopen one.
    EXPECT_FALSE(buffer.readFile(BaseString::stringWithCString(folder.path().c_str())));  // a folder
    EXPECT_FALSE(buffer.readFile(nullptr));
    EXPECT_EQ(textOf(&buffer), "abc");

    EXPECT_FALSE(buffer.writeToFile(path("no/such/folder/file"), 128));
    EXPECT_FALSE(buffer.writeToFile(BaseString::stringWithCString(folder.path().c_str()), 128));
    EXPECT_FALSE(buffer.writeToFile(nullptr, 128));
    // A failed write must not leave its temporary file behind either.
    EXPECT_TRUE(folder.entries().empty());
}

TEST_F(BaseBufferFileTest, AFailedWriteKeepsTheOldFile)
{
    writeFile(folder.file("doc.json"), "old");
    {
        // The limit is below the 20 bytes to be written, and the inner block ends it before the
        // old file is checked.
        ScopedFileSizeLimit limit(4);  // a full disk after four bytes
        EXPECT_FALSE(bufferOf("a longer new content")->writeToFile(path("doc.json"), 128));
    }
    EXPECT_EQ(fileContent(folder.file("doc.json")), "old");
    EXPECT_EQ(folder.entries(), std::vector<std::string> {"doc.json"});
}

TEST_F(BaseBufferFileTest, FlushToFileMovesBytesFromTheFront)
{
    std::string name = folder.file("log.txt");
    std::FILE* file = std::fopen(name.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    auto* buffer = bufferOf("abcdef");
    ASSERT_TRUE(buffer->flushToFile(file, 4));
    EXPECT_EQ(textOf(buffer), "ef");
    // The count is limited to the two bytes still held, so asking for more than there is succeeds
    // and empties the buffer.
    ASSERT_TRUE(buffer->flushToFile(file, 100));
    EXPECT_EQ(buffer->length(), 0u);
    // fwrite may still hold the bytes in the stream's own buffer; closing brings them to the file
    // before it is read back.
    std::fclose(file);
    EXPECT_EQ(fileContent(name), "abcdef");

    // Without a file the bytes are dropped.
    auto* dropped = bufferOf("xyz");
    ASSERT_TRUE(dropped->flushToFile(nullptr, 2));
    EXPECT_EQ(textOf(dropped), "z");

    // A file that refuses the bytes keeps them in the buffer.
    std::FILE* readOnly = std::fopen(name.c_str(), "rb");
    ASSERT_NE(readOnly, nullptr);
    auto* kept = bufferOf("keep");
    // fwrite on a stream opened for reading writes nothing, so no byte is removed and 0 written
    // against 4 wanted gives false.
    EXPECT_FALSE(kept->flushToFile(readOnly, 4));
    EXPECT_EQ(textOf(kept), "keep");
    std::fclose(readOnly);
}

}  // namespace
