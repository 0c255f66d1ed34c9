/*
 * Covers the index from both ends: the bytes a built index writes, and what a read index finds in
 * such bytes. Small helpers build an index from entries, write it into a buffer, open an index on
 * given bytes and turn a lookup into short text, so most tests are a round trip through them.
 * Expected blocks come from the test's own encoder and not from the writer. Further tests cover
 * unsorted records, counts larger than the stream, and an index that is written to a file and then
 * searched there.
 */
#include "qlx/package/BasePackageIndex.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/crypto/BaseMD5.h"
#include "qlx/files/BaseFile.h"
#include "qlx/package/BaseIndexRecord.h"
#include "qlx/serializer/SerializerTestSupport.h"

namespace {

// Kept apart from the writer's own function, so that a mistake there shows up as a difference.
std::string littleEndian64(uint64_t value)
{
    std::string bytes(8, '\0');
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<char>(value >> (8 * i));
    return bytes;
}

// One record of the block as it is laid out on disk.
std::string recordBytes(const std::string& key, uint64_t offset, uint64_t size)
{
    // Cut first, then padded: a long key loses its end, and a short one is filled with zero bytes
    // to 40.
    std::string field = key.substr(0, 40);
    field.resize(40, '\0');
    return field + littleEndian64(offset) + littleEndian64(size);
}

struct Entry {
    std::string key;
    int64_t offset;
    int64_t size;
};

// Keeps the order of the entries, so a caller that wants lookups to work must pass them sorted by
// key.
BasePackageIndex* builtIndex(const std::vector<Entry>& entries)
{
    auto* index = new (0) BasePackageIndex();
    for (const Entry& e : entries)
        index->addRecord(baseString(e.key), e.offset, e.size);
    return index;
}

std::string written(BasePackageIndex* index, bool keep)
{
    auto* out = new (0) BaseBuffer();
    // A failed write is reported here, but the helper still returns whatever the buffer holds.
    EXPECT_TRUE(index->writeTo(out, keep));
    return textOf(out);
}

// The index read from the bytes, the stream positioned at `start`.
BasePackageIndex* readIndex(const std::string& bytes, int64_t start = 0)
{
    BaseBuffer* stream = bufferWith(bytes);
    EXPECT_TRUE(stream->seek(start));
    return new (0) BasePackageIndex(stream);
}

// "offset/size" of the record found for the key, or "-".
std::string lookup(BasePackageIndex* index, const std::string& key)
{
    // The record carries the text searched for and not the one stored, so the key check holds even
    // when only the first 40 bytes match.
    BaseIndexRecord* record = index->recordForKey(baseString(key));
    if (!record)
        return "-";
    EXPECT_EQ(std::string(record->key()->view()), key);
    return std::to_string(record->offset()) + "/" + std::to_string(record->size());
}

const std::string kLongKey = "tiles/level-12/row-004711/column-000815.png";  // 45 bytes

class BasePackageIndexTest : public ::testing::Test {
protected:
    // Lives as long as the fixture, so the pool-owned objects the helpers return stay usable for
    // the whole test body.
    BaseAutoreleasePool pool;
};

TEST_F(BasePackageIndexTest, TheBlockIsLaidOutByteForByte)
{
    // The boundary case: such a key fills its field and leaves no zero byte behind it.
    const std::string exactly40(40, 'k');
    BasePackageIndex* index = builtIndex({
        {"a", 0, 1},
        {exactly40, 4294967296LL, 123456789012LL},
        {kLongKey, -1, INT64_MAX},
    });
    EXPECT_EQ(index->recordCount(), 3u);
    // The offset -1 is expected as UINT64_MAX, the same eight bytes of 0xFF.
    const std::string expected = littleEndian64(3) + recordBytes("a", 0, 1) +
                                 recordBytes(exactly40, 4294967296ULL, 123456789012ULL) +
                                 recordBytes(kLongKey, UINT64_MAX, INT64_MAX);
    const std::string block = written(index, true);
    EXPECT_EQ(block.size(), 8u + 3 * 56);
    EXPECT_EQ(toHex(block), toHex(expected));
    // A long key is cut at 40 bytes, without terminator.
    EXPECT_EQ(block.substr(8 + 2 * 56, 40), kLongKey.substr(0, 40));

    // More records than one write gathers.
    std::vector<Entry> many;
    // 1000 records need six full batches of 146 and a last one of 124, so both the full and the
    // partial write are exercised.
    std::string manyExpected = littleEndian64(1000);
    for (int i = 0; i < 1000; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "t/%05d", i);
        many.push_back({key, i * 100LL, 100});
        manyExpected += recordBytes(key, i * 100ULL, 100);
    }
    // Compared as a plain condition, so a mismatch does not print 56008 bytes.
    EXPECT_TRUE(written(builtIndex(many), false) == manyExpected);
}

TEST_F(BasePackageIndexTest, WritingWithoutKeepEmptiesTheRecords)
{
    BasePackageIndex* index = builtIndex({{"a", 1, 2}, {"b", 3, 4}});
    // The second write has the same size only because the first kept the records; the third finds
    // none left and writes a bare count of zero.
    EXPECT_EQ(written(index, true).size(), 8u + 2 * 56);
    EXPECT_EQ(written(index, false).size(), 8u + 2 * 56);
    EXPECT_EQ(toHex(written(index, false)), toHex(littleEndian64(0)));

    // Nothing is written without a stream, nor by an index read from a stream.
    EXPECT_FALSE(index->writeTo(nullptr, true));
    // An index read from a stream has no record list, so it must refuse before the first byte goes
    // out.
    BasePackageIndex* read = readIndex(littleEndian64(0));
    ScriptedStream out;
    EXPECT_FALSE(read->writeTo(&out, true));
    EXPECT_EQ(out.written(), "");
    ScriptedStream failing;
    failing.failWrites = true;
    EXPECT_FALSE(builtIndex({{"a", 1, 2}})->writeTo(&failing, true));
}

TEST_F(BasePackageIndexTest, LookupsFindTheirRecordByBinarySearch)
{
    const std::string shorter = "maps/a";
    std::vector<Entry> entries = {
        {"", 5, 6},
        {"charts/vac/LFPG.pdf", 100, 2000},
        {"maps/a", 10, 20},
        {"maps/ab", 30, 40},
        {kLongKey, 7, 8},
        {"zz", 50, 60},
    };
    // Sorted as the block requires (the long key sorts between "maps" and "zz").
    const std::string block = written(builtIndex(entries), true);
    // The block may sit anywhere in its stream; reading leaves the stream after it.
    const std::string prefix = "PACKAGE HEADER";
    // The 14 bytes of prefix put the count at 14 and the first record at 22, so a lookup that took
    // the block to start its stream would fail.
    BaseBuffer* stream = bufferWith(prefix + block + "TAIL");
    ASSERT_TRUE(stream->seek(static_cast<int64_t>(prefix.size())));
    auto* index = new (0) BasePackageIndex(stream);
    ASSERT_TRUE(index->isValid());
    EXPECT_EQ(index->recordCount(), entries.size());
    // The constructor read only the count, yet the stream must already stand at "TAIL", ready for
    // whoever reads on.
    EXPECT_EQ(stream->tell(), static_cast<int64_t>(prefix.size() + block.size()));

    // With six records the search starts at record 2: "zz" goes from "maps/a" to the long key at 4
    // and then to 5. The 39-byte piece is not found because the stored key has one more character
    // where the piece ends.
    struct Case {
        std::string key;
        const char* found;
    } cases[] = {
        {"charts/vac/LFPG.pdf", "100/2000"},
        {"maps/a", "10/20"},  // not taken for "maps/ab"
        {"maps/ab", "30/40"},
        {"zz", "50/60"},
        {"", "5/6"},
        {kLongKey, "7/8"},
        // Only the first 40 bytes of a key are compared.
        {kLongKey.substr(0, 40), "7/8"},
        {kLongKey.substr(0, 40) + "-any-other-end", "7/8"},
        {kLongKey.substr(0, 39), "-"},
        {"maps/", "-"},
        {"maps/abc", "-"},
        {"aaa", "-"},
        {"zzz", "-"},
    };
    // One index serves all the cases, so a lookup must not depend on where the one before left the
    // stream.
    for (const Case& c : cases)
        EXPECT_EQ(lookup(index, c.key), c.found) << c.key;
    EXPECT_EQ(index->recordForKey(nullptr), nullptr);

    // Record 3 is stored as "maps/ab"; its numbers come back under the key passed in.
    BaseIndexRecord* record = index->recordAtIndex(3, baseString("given key"));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(std::string(record->key()->view()), "given key");
    EXPECT_EQ(record->offset(), 30);
    EXPECT_EQ(record->size(), 40);
    // Six is the first index past the end.
    EXPECT_EQ(index->recordAtIndex(6, nullptr), nullptr);
}

TEST_F(BasePackageIndexTest, RecordsOutOfOrderCanBeMissed)
{
    // Stored as c, a, b. The search for "c" starts at "a", moves right to "b" and then runs out,
    // while "a" is hit at the first step.
    BasePackageIndex* index = readIndex(written(builtIndex({{"c", 1, 1}, {"a", 2, 2}, {"b", 3, 3}}), true));
    EXPECT_EQ(lookup(index, "a"), "2/2");
    EXPECT_EQ(lookup(index, "c"), "-");  // present, but the search goes right of "a" and "b"
}

TEST_F(BasePackageIndexTest, AnEmptyIndexFindsNothing)
{
    BasePackageIndex* index = readIndex(littleEndian64(0));
    ASSERT_TRUE(index->isValid());
    EXPECT_EQ(index->recordCount(), 0u);
    // An empty key would match a field of zero bytes, but there is no record to compare it with.
    EXPECT_EQ(lookup(index, ""), "-");
    EXPECT_EQ(lookup(index, "a"), "-");
    EXPECT_EQ(index->recordAtIndex(0, nullptr), nullptr);
    // MD5 of eight zero bytes, as md5sum gives it.
    EXPECT_EQ(std::string(index->checksum()->view()), "7dea362b3fac8e00956a4952a3d4f474");
}

TEST_F(BasePackageIndexTest, TheChecksumCoversExactlyTheBlock)
{
    const std::string block = written(builtIndex({{"a", 1, 2}, {"b", 3, 4}}), true);
    // Starts behind the four bytes of "head"; if those or "tail" entered the digest, it would
    // differ from that of the block alone.
    BasePackageIndex* index = readIndex("head" + block + "tail", 4);
    BaseString* checksum = index->checksum();
    ASSERT_NE(checksum, nullptr);
    EXPECT_EQ(std::string(checksum->view()), std::string(BaseMD5::md5OfBuffer(bufferWith(block))->view()));
    // Lookups still work after the checksum moved the stream.
    EXPECT_EQ(lookup(index, "b"), "3/4");
    EXPECT_EQ(builtIndex({{"a", 1, 2}})->checksum(), nullptr);  // no stream
}

TEST_F(BasePackageIndexTest, CountsTheStreamCannotHoldAreRefused)
{
    const std::string one = recordBytes("a", 1, 2);
    // One record needs 8 + 56 = 64 bytes. Two counted records need 120 and are refused, as is a
    // block of 63. A count of 2^40 has zero in its low 32 bits, so it is valid with no records,
    // and the bytes behind it are ignored.
    struct Case {
        const char* what;
        std::string bytes;
        bool valid;
        uint32_t count;
    } cases[] = {
        {"one record", littleEndian64(1) + one, true, 1},
        {"two records counted, one there", littleEndian64(2) + one, false, 0},
        {"a record cut short", littleEndian64(1) + one.substr(0, 55), false, 0},
        {"a huge count", littleEndian64(0xFFFFFFFFULL) + one, false, 0},
        {"a count with only high bits", littleEndian64(1ULL << 40) + one, true, 0},
        {"the low 32 bits count", littleEndian64(1ULL << 32 | 1) + one, true, 1},
        {"a cut count", std::string(7, '\0'), false, 0},
        {"nothing", "", false, 0},
    };
    for (const Case& c : cases) {
        BasePackageIndex* index = readIndex(c.bytes);
        EXPECT_EQ(index->isValid(), c.valid) << c.what;
        EXPECT_EQ(index->recordCount(), c.count) << c.what;
        // A refused index still has its stream, but its count stays 0, so the search ends before
        // it reads.
        EXPECT_EQ(lookup(index, "a"), c.count ? "1/2" : "-") << c.what;
        EXPECT_EQ(index->checksum() != nullptr, c.valid) << c.what;
    }
    EXPECT_FALSE(BasePackageIndex(nullptr).isValid());
}

TEST_F(BasePackageIndexTest, ABuiltIndexLooksUpInTheFileItWasWrittenTo)
{
    // A built index takes its block to start at position 0, which holds here because it is written
    // to a new file.
    BasePackageIndex* index = builtIndex({{"a/1", 0, 10}, {"a/2", 10, 5}, {"b/1", 15, 7}});
    BaseRef<BaseFile> file = adoptRef(BaseFile::newTemporaryFile());
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->open(false));
    ASSERT_TRUE(index->writeTo(file, true));
    EXPECT_EQ(index->records()->count(), 3u);
    // Until a stream is set, lookups on a built index return null; its added records are not
    // searched.
    index->setStream(file);
    EXPECT_EQ(lookup(index, "a/2"), "10/5");
    EXPECT_EQ(lookup(index, "b/1"), "15/7");
    EXPECT_EQ(lookup(index, "b/2"), "-");
    // A second index with the same entries gives the reference bytes for the checksum.
    const std::string block = written(builtIndex({{"a/1", 0, 10}, {"a/2", 10, 5}, {"b/1", 15, 7}}), true);
    EXPECT_EQ(std::string(index->checksum()->view()), std::string(BaseMD5::md5OfBuffer(bufferWith(block))->view()));
    EXPECT_TRUE(file->closeFile());
    EXPECT_TRUE(file->remove(0));
}

}  // namespace
