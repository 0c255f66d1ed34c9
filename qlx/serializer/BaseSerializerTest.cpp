#include "qlx/serializer/BaseSerializer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <limits>
#include <thread>

#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDate.h"
#include "qlx/core/BaseNull.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseURL.h"
#include "qlx/files/BaseFile.h"
#include "qlx/formats/FormatsTestSupport.h"
#include "qlx/io/IOFilter.h"
#include "qlx/package/BaseIndexRecord.h"
#include "qlx/package/BasePackageIndex.h"
#include "qlx/serializer/SerializerTestSupport.h"
#include "qlx/thread/ThreadTestSupport.h"

namespace {

class BaseSerializerTest : public ::testing::Test {
protected:
    BaseAutoreleasePool pool;
};

BaseNumber* integer(long long value)
{
    return new (0) BaseNumber(value);
}

BaseNumber* real(double value)
{
    return new (0) BaseNumber(value);
}

BaseDictionary* dictionaryWith(std::initializer_list<std::pair<const char*, BaseObject*>> entries)
{
    auto* dictionary = new (0) BaseDictionary();
    for (const auto& [key, value] : entries)
        dictionary->setObjectForCStringKey(value, key);
    return dictionary;
}

BaseArray* arrayWith(std::initializer_list<BaseObject*> items)
{
    auto* array = new (0) BaseArray();
    for (BaseObject* item : items)
        array->addObject(item);
    return array;
}

// `depth` arrays, each holding the next; the innermost is empty.
BaseArray* nestedArrays(uint32_t depth)
{
    BaseArray* inner = new (0) BaseArray();
    for (uint32_t level = 1; level < depth; ++level)
        inner = arrayWith({inner});
    return inner;
}

std::string nestedArrayBytes(uint32_t depth)
{
    std::string bytes;
    for (uint32_t level = 1; level < depth; ++level)
        bytes += fromHex("14 00 01");
    return bytes + fromHex("14 00 00");
}

// ---- compact integers ---------------------------------------------------------------------------

TEST_F(BaseSerializerTest, CompactIntegersHaveTheirByteLayout)
{
    struct Case {
        int64_t value;
        const char* hex;
    } cases[] = {
        {5, "05"},
        {-5, "85"},
        {0, "00"},
        {63, "3F"},
        {64, "40 08"},
        {-64, "C0 08"},
        {100, "44 0C"},
        {-100, "C4 0C"},
        {1000, "40 7D"},
        {INT32_MAX, "5F FF FF FF 0F"},
        {INT32_MIN, "D8 00 00 00 10"},
        {int64_t(1) << 32 | 7, "5F 00 00 00 20"},
        {INT64_MAX, "7F FF FF FF FF FF FF FF 0F"},
        {INT64_MIN, "F8 00 00 00 00 00 00 00 10"},
    };
    for (const Case& c : cases) {
        auto* out = new (0) BaseBuffer();
        BaseRef<BaseSerializer> writer = adoptRef(new BaseSerializer(out, nullptr));
        writer->writeCompactInt64(c.value);
        if (c.value >= INT32_MIN && c.value <= INT32_MAX)
            writer->writeCompactInt(static_cast<int32_t>(c.value));  // the same bytes again
        const std::string hex = c.value >= INT32_MIN && c.value <= INT32_MAX ? std::string(c.hex) + " " + c.hex : c.hex;
        EXPECT_EQ(toHex(textOf(out)), hex) << c.value;

        BaseRef<BaseSerializer> reader = adoptRef(new BaseSerializer(bufferWith(fromHex(c.hex)), nullptr));
        EXPECT_EQ(reader->readCompactInt64(), c.value) << c.hex;
        BaseRef<BaseSerializer> reader32 = adoptRef(new BaseSerializer(bufferWith(fromHex(c.hex)), nullptr));
        EXPECT_EQ(reader32->readCompactInt(), static_cast<int32_t>(c.value)) << c.hex;  // the low 32 bits
    }

    // Longer forms than needed are read too, and a lone sign means zero.
    for (const char* hex : {"40 00", "48 00 00", "80"}) {
        BaseRef<BaseSerializer> reader = adoptRef(new BaseSerializer(bufferWith(fromHex(hex)), nullptr));
        EXPECT_EQ(reader->readCompactInt64(), 0) << hex;
    }
}

TEST_F(BaseSerializerTest, CompactIntegersReadTheSameWhereverTheyStandInABuffer)
{
    // Inside an array read in place: followed by other items, and as the
    // last bytes of the buffer, where fewer than nine bytes follow.
    const std::string tail = fromHex("0A 00 10") + std::string(16, 'z');
    for (const char* hex : {"05", "85", "40 08", "C4 0C", "40 7D", "5F FF FF FF 0F", "7F FF FF FF FF FF FF FF 0F",
                            "F8 00 00 00 00 00 00 00 10", "40 00", "48 00 00", "7F 00 00 00 00 00 00 00 00"}) {
        const std::string item = fromHex(std::string("0C 00 ") + hex);
        BaseRef<BaseSerializer> alone = adoptRef(new BaseSerializer(bufferWith(fromHex(hex)), nullptr));
        const int64_t value = alone->readCompactInt64();
        for (const std::string& bytes : {fromHex("14 00 02") + item + tail, fromHex("14 00 02") + tail + item}) {
            auto* back = static_cast<BaseArray*>(decoded(bytes));
            ASSERT_NE(back, nullptr) << hex;
            const BaseObject* number = back->objectAtIndex(bytes.compare(3, item.size(), item) == 0 ? 0 : 1);
            EXPECT_EQ(BaseObject::longLongFromObject(number, -1), value) << hex;
        }
    }
}

// ---- items ----------------------------------------------------------------------------------------

TEST_F(BaseSerializerTest, ValuesHaveTheirWorkedByteLayouts)
{
    BaseObject* dateObject = new (0) BaseDate(1700000000.0);
    struct Case {
        BaseObject* value;
        const char* hex;
    } cases[] = {
        {dictionaryWith({{"a", integer(1)}}), "15 00 01 0A 00 01 61 0C 00 01"},
        {real(1.0), "0D 00 4F 07 1E"},
        {real(2.0), "0D 00 40 08"},
        {real(0.0), "0D 00 00"},
        {real(-2.5), "0D 00 40 98"},
        {real(0.1), "0D 00 F9 D8 C8 CC CC CC CC AC 0C"},
        {dateObject, "0E 00 61 28 9B 8A 1F 08"},
        {new (0) BaseArray(), "14 00 00"},
        {new (0) BaseString(), "0A 00 00"},
        {BaseNull::null(), "0B 00"},
        {new (0) BaseNumber(true), "0F 00 01"},
        {new (0) BaseNumber(false), "0F 00 00"},
        {integer(-100), "0C 00 C4 0C"},
        {integer(100), "0C 00 44 0C"},
        {bufferWith(std::string("\x01\x00\xFF", 3)), "01 00 03 01 00 FF"},
        {arrayWith({baseString("ab"), BaseNull::null()}), "14 00 02 0A 00 02 61 62 0B 00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toHex(encoded(c.value)), c.hex) << compactText(c.value);
        BaseObject* back = decoded(fromHex(c.hex));
        ASSERT_NE(back, nullptr) << c.hex;
        EXPECT_STREQ(back->className(), c.value->className()) << c.hex;
        EXPECT_TRUE(BaseObject::areEqual(back, c.value)) << c.hex << " read as " << compactText(back);
    }
}

TEST_F(BaseSerializerTest, NumbersKeepTheirKind)
{
    struct Case {
        BaseNumber* number;
        int identifier;
    } cases[] = {
        {integer(7), 12},
        {integer(INT64_MIN), 12},
        {real(7.0), 13},
        {real(-0.0), 13},
        {real(5e-324), 13},
        {real(std::numeric_limits<double>::infinity()), 13},
        {real(std::numeric_limits<double>::quiet_NaN()), 13},
        {new (0) BaseNumber(true), 15},
    };
    for (const Case& c : cases) {
        const std::string bytes = encoded(c.number);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(static_cast<uint8_t>(bytes[0]), c.identifier) << compactText(c.number);
        auto* back = static_cast<BaseNumber*>(decoded(bytes));
        ASSERT_TRUE(BaseObject::hasClassName(back, "BaseNumber")) << compactText(c.number);
        EXPECT_EQ(back->kind(), c.number->kind()) << compactText(c.number);
        if (c.number->kind() == BaseNumber::kindDouble) {
            double expected = c.number->doubleValue();
            double actual = back->doubleValue();
            EXPECT_EQ(std::memcmp(&expected, &actual, sizeof expected), 0) << compactText(c.number);  // every bit
        } else {
            EXPECT_EQ(back->longLongValue(), c.number->longLongValue());
        }
    }
}

// A document holding every value kind, nested, with texts and buffers long
// enough to be read in several pieces.
BaseDictionary* documentOfEveryKind()
{
    std::string longText(20000, 'x');
    std::string bytes(20011, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 + (i >> 8));
    auto* inner = dictionaryWith({
        {"empty array", new (0) BaseArray()},
        {"empty dictionary", new (0) BaseDictionary()},
        {"nested",
         arrayWith({arrayWith({integer(-1), baseString("deep")}), dictionaryWith({{"k", BaseNull::null()}})})},
    });
    return dictionaryWith({
        {"text", baseString(std::string("Z\xC3\xBCrich \0 with a zero byte", 26))},
        {"", baseString("empty key")},
        {"long text", baseString(longText)},
        {"buffer", bufferWith(bytes)},
        {"empty buffer", new (0) BaseBuffer()},
        {"integers", arrayWith({integer(0), integer(-1), integer(INT64_MIN), integer(INT64_MAX), integer(1 << 20)})},
        {"doubles", arrayWith({real(0.1), real(-0.0), real(1e300), real(5e-324), real(-1.0 / 0.0)})},
        {"booleans", arrayWith({new (0) BaseNumber(true), new (0) BaseNumber(false)})},
        {"null", BaseNull::null()},
        {"dates", arrayWith({new (0) BaseDate(0.0), new (0) BaseDate(-1.5), new (0) BaseDate(1700000000.25),
                             BaseDate::distantFuture()})},
        {"inner", inner},
    });
}

TEST_F(BaseSerializerTest, EveryValueKindRoundTripsThroughEachPath)
{
    TemporaryFolder folder;
    BaseDictionary* document = documentOfEveryKind();

    // The serializer itself.
    BaseObject* back = decoded(encoded(document));
    EXPECT_TRUE(BaseObject::areEqual(back, document)) << compactText(back);

    // Saving and loading in format 0x80.
    BaseBuffer* serialized = document->serialize(BaseFormatBinary);
    ASSERT_NE(serialized, nullptr);
    EXPECT_EQ(textOf(serialized), encoded(document));
    int detected = -1;
    back = BaseObject::objectWithBuffer(serialized, &detected);
    EXPECT_EQ(detected, int(BaseFormatBinary));
    EXPECT_TRUE(BaseObject::areEqual(back, document));

    BaseString* path = baseString(folder.file("document.bin"));
    ASSERT_TRUE(document->writeToFile(path, BaseFormatBinary));
    detected = -1;
    back = BaseObject::objectWithContentsOfFile(path, &detected);
    EXPECT_EQ(detected, int(BaseFormatBinary));
    EXPECT_TRUE(BaseObject::areEqual(back, document));
}

TEST_F(BaseSerializerTest, AMixedTreeHasItsByteLayout)
{
    BaseArray* tree = arrayWith({baseString("ab"), real(1.0), new (0) BaseNumber(true), BaseNull::null(),
                                 dictionaryWith({{"k", arrayWith({integer(-100)})}}), bufferWith("\x01\x02"),
                                 integer(1000)});
    const std::string bytes = fromHex(
        "14 00 07"                            // array, 7 elements
        " 0A 00 02 61 62"                     // "ab"
        " 0D 00 4F 07 1E"                     // 1.0
        " 0F 00 01"                           // true
        " 0B 00"                              // null
        " 15 00 01 0A 00 01 6B 14 00 01 0C 00 C4 0C"  // {"k": [-100]}
        " 01 00 02 01 02"                     // buffer 01 02
        " 0C 00 40 7D");                      // 1000
    EXPECT_EQ(toHex(encoded(tree)), toHex(bytes));
    EXPECT_TRUE(BaseObject::areEqual(decoded(bytes), tree));
}

TEST_F(BaseSerializerTest, ItemsLongerThanTheWriteBlockAndManySmallOnesKeepTheirBytes)
{
    // One string of 20000 bytes after a short one: its length is 48 C4 09.
    const std::string longText(20000, 'x');
    EXPECT_EQ(encoded(arrayWith({baseString("a"), baseString(longText)})),
              fromHex("14 00 02 0A 00 01 61 0A 00 48 C4 09") + longText);

    // A thousand strings of ten bytes: 13 bytes each, after 14 00 40 7D.
    auto* many = new (0) BaseArray();
    std::string expected = fromHex("14 00 40 7D");
    for (int i = 0; i < 1000; ++i) {
        char text[11];
        std::snprintf(text, sizeof text, "item %05d", i);
        many->addObject(baseString(text));
        expected += fromHex("0A 00 0A") + text;
    }
    EXPECT_EQ(encoded(many), expected);
    EXPECT_TRUE(BaseObject::areEqual(decoded(expected), many));
}

TEST_F(BaseSerializerTest, ABufferAndAnyOtherStreamReadTheSameValues)
{
    const std::string key64(64, 'k');
    const std::string key65(65, 'K');
    BaseArray* records = arrayWith({
        documentOfEveryKind(),
        // Keys met again in later dictionaries, at and past the longest one shared.
        dictionaryWith({{"name", integer(1)}, {key64.c_str(), integer(2)}, {key65.c_str(), integer(3)}}),
        dictionaryWith({{"name", integer(4)}, {key64.c_str(), integer(5)}, {key65.c_str(), integer(6)}}),
    });
    auto* withZero = new (0) BaseDictionary();
    withZero->setObjectForKey(integer(7), baseString(std::string("a\0b", 3)));
    withZero->setObjectForKey(integer(8), baseString("a"));
    records->addObject(withZero);
    const std::string bytes = encoded(records);

    // In place from a buffer, and piece by piece through a filter over one.
    BaseObject* fromBuffer = decoded(bytes);
    auto* filter = new (0) IOFilter(bufferWith(bytes));
    BaseRef<BaseSerializer> reader = adoptRef(new BaseSerializer(filter, nullptr));
    BaseObject* fromStream = reader->readObject();
    for (BaseObject* back : {fromBuffer, fromStream}) {
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(BaseObject::areEqual(back, records)) << compactText(back);
        auto* zero = static_cast<BaseDictionary*>(static_cast<BaseArray*>(back)->objectAtIndex(3));
        EXPECT_EQ(compactText(zero->objectForKey(baseString(std::string("a\0b", 3)))), "7");
        EXPECT_EQ(compactText(zero->objectForKey(baseString("a"))), "8");
    }

    // Cut anywhere, the bytes give null from either kind of stream.
    for (std::size_t cut : {std::size_t(1), bytes.size() / 3, bytes.size() - 1}) {
        EXPECT_EQ(decoded(bytes.substr(0, cut)), nullptr) << cut;
        BaseRef<BaseSerializer> cutReader =
            adoptRef(new BaseSerializer(new (0) IOFilter(bufferWith(bytes.substr(0, cut))), nullptr));
        EXPECT_EQ(cutReader->readObject(), nullptr) << cut;
    }
}

// The key object a dictionary stores for `text`.
const BaseString* storedKey(const BaseDictionary* dictionary, const char* text)
{
    for (BaseDictionary::ConstIterator it(dictionary); it; it.next()) {
        if (it.key()->view() == text)
            return it.key();
    }
    return nullptr;
}

TEST_F(BaseSerializerTest, RecordsShareTheirKeysAfterManyDistinctOnes)
{
    // A table of a thousand distinct keys, then records that all use the
    // same few: each record's keys are the first record's objects.
    auto* table = new (0) BaseDictionary();
    for (int i = 0; i < 1000; ++i)
        table->setObjectForCStringKey(integer(i), std::to_string(205705993 + i).c_str());
    BaseArray* document = arrayWith({table});
    for (int i = 0; i < 3; ++i)
        document->addObject(dictionaryWith({{"areaId", integer(i)}, {"blockIds", arrayWith({})}}));
    const std::string bytes = encoded(document);

    auto* filter = new (0) IOFilter(bufferWith(bytes));
    BaseRef<BaseSerializer> reader = adoptRef(new BaseSerializer(filter, nullptr));
    for (BaseObject* back : {decoded(bytes), reader->readObject()}) {
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(BaseObject::areEqual(back, document)) << compactText(back);
        auto* records = static_cast<BaseArray*>(back);
        auto* first = static_cast<BaseDictionary*>(records->objectAtIndex(1));
        for (uint32_t i = 2; i < records->count(); ++i) {
            auto* record = static_cast<BaseDictionary*>(records->objectAtIndex(i));
            for (const char* key : {"areaId", "blockIds"}) {
                ASSERT_NE(storedKey(record, key), nullptr) << key;
                EXPECT_EQ(storedKey(record, key), storedKey(first, key)) << key;
            }
        }
    }
}

TEST_F(BaseSerializerTest, ObjectsFollowEachOtherOnOneStream)
{
    auto* stream = new (0) BaseBuffer();
    BaseRef<BaseSerializer> writer = adoptRef(new BaseSerializer(stream, nullptr));
    ASSERT_TRUE(writer->writeObject(baseString("first")));
    ASSERT_TRUE(writer->writeObject(arrayWith({integer(2)})));
    ASSERT_TRUE(writer->writeObject(nullptr));  // writes nothing
    ASSERT_TRUE(writer->writeObject(real(3.5)));

    BaseRef<BaseSerializer> reader = adoptRef(new BaseSerializer(stream, nullptr));
    EXPECT_EQ(compactText(reader->readObject()), "\"first\"");
    EXPECT_EQ(compactText(reader->readObject()), "{2}");
    EXPECT_EQ(compactText(reader->readObject()), "3.5");
    EXPECT_EQ(reader->readObject(), nullptr);  // the end
}

TEST_F(BaseSerializerTest, UnknownIdentifiersAndVersionsLeaveTheirPayloadUnread)
{
    struct Case {
        const char* hex;
        int64_t positionAfter;
    } cases[] = {
        {"43 0C 00 05 61", 3},  // identifier 99
        {"03 00 0A 00 00", 2},  // identifier 3 has no row
        {"0A 01 00", 2},        // version 1
        {"0A 3F 00", 2},        // version 63
    };
    for (const Case& c : cases) {
        BaseBuffer* stream = bufferWith(fromHex(c.hex));
        BaseRef<BaseSerializer> reader = adoptRef(new BaseSerializer(stream, nullptr));
        EXPECT_EQ(reader->readObject(), nullptr) << c.hex;
        EXPECT_EQ(stream->tell(), c.positionAfter) << c.hex;
    }
    // Only the version's low byte counts: 256 reads as version 0.
    EXPECT_EQ(compactText(decoded(fromHex("0A 40 20 01 61"))), "\"a\"");
}

// ---- refusals -----------------------------------------------------------------------------------

TEST_F(BaseSerializerTest, WritingRefusesObjectsWithoutAnItemBeforeWritingAnything)
{
    TemporaryFolder folder;
    auto* cycle = new (0) BaseArray();
    cycle->addObject(cycle);
    auto* readIndex = new (0) BasePackageIndex(bufferWith(fromHex("00 00 00 00 00 00 00 00")));
    ASSERT_TRUE(readIndex->isValid());
    auto* fileWithOddContext = new (0) BaseFile(baseString(folder.path()), BaseFileModeExisting);
    fileWithOddContext->setContext(new (0) BaseObject());
    struct Case {
        const char* what;
        BaseObject* object;
    } cases[] = {
        {"a plain object", new (0) BaseObject()},
        {"a URL", new (0) BaseURL()},
        {"an index record", new (0) BaseIndexRecord(baseString("k"), 1, 2)},
        {"an object deep in a container",
         dictionaryWith({{"a", baseString("x")}, {"b", arrayWith({integer(1), new (0) BaseObject()})}})},
        {"a missing file", new (0) BaseFile(baseString(folder.file("none")), BaseFileModeAny)},
        {"a missing file in an array",
         arrayWith({baseString("x"), new (0) BaseFile(baseString(folder.file("none")), 3)})},
        {"a file whose context has no item", fileWithOddContext},
        {"a package index read from a stream", readIndex},
        {"a container holding itself", cycle},
        {"nesting beyond the limit", nestedArrays(BaseSerializer::kMaximumNesting + 1)},
    };
    for (const Case& c : cases) {
        ScriptedStream stream;
        BaseRef<BaseSerializer> writer = adoptRef(new BaseSerializer(&stream, nullptr));
        EXPECT_FALSE(writer->writeObject(c.object)) << c.what;
        EXPECT_EQ(stream.written(), "") << c.what;
        EXPECT_EQ(c.object->serialize(BaseFormatBinary), nullptr) << c.what;
    }
    cycle->removeAllObjects();

    EXPECT_EQ(encoded(nestedArrays(BaseSerializer::kMaximumNesting)), nestedArrayBytes(BaseSerializer::kMaximumNesting));

    ScriptedStream failing;
    failing.failWrites = true;
    BaseRef<BaseSerializer> writer = adoptRef(new BaseSerializer(&failing, nullptr));
    EXPECT_FALSE(writer->writeObject(baseString("lost")));
}

TEST_F(BaseSerializerTest, ARefusedWriteLeavesABufferAsItWas)
{
    // Refused after more than the write block has gone to the buffer.
    BaseArray* lateRefusal = arrayWith({baseString(std::string(20000, 'x')), new (0) BaseObject()});
    auto* cycle = new (0) BaseArray();
    cycle->addObject(arrayWith({baseString("x")}));
    cycle->addObject(cycle);
    const std::string held = fromHex("0A 00 04") + "held";
    struct Case {
        const char* what;
        int64_t position;  // where the buffer's reading stands
    } cases[] = {{"read to its end", int64_t(held.size())}, {"with bytes still to read", 0}};
    for (const Case& c : cases) {
        BaseBuffer* stream = bufferWith(held);
        ASSERT_TRUE(stream->seek(c.position));
        BaseRef<BaseSerializer> writer = adoptRef(new BaseSerializer(stream, nullptr));
        EXPECT_FALSE(writer->writeObject(lateRefusal)) << c.what;
        EXPECT_FALSE(writer->writeObject(cycle)) << c.what;
        EXPECT_EQ(toHex(textOf(stream)), toHex(held)) << c.what;
        EXPECT_EQ(stream->tell(), c.position) << c.what;

        // The next write follows the bytes held before.
        ASSERT_TRUE(writer->writeObject(integer(1))) << c.what;
        EXPECT_EQ(toHex(textOf(stream)), toHex(held + fromHex("0C 00 01"))) << c.what;
        BaseRef<BaseSerializer> reader = adoptRef(new BaseSerializer(stream, nullptr));
        if (c.position == 0) {
            EXPECT_EQ(compactText(reader->readObject()), "\"held\"") << c.what;
        }
        EXPECT_EQ(compactText(reader->readObject()), "1") << c.what;
    }
    cycle->removeAllObjects();
}

TEST_F(BaseSerializerTest, AWriteRefusedAfterAPackageIndexKeepsItsRecords)
{
    auto* index = new (0) BasePackageIndex();
    index->addRecord(baseString("a/1.png"), 100, 20);
    BaseArray* refused = arrayWith({index, new (0) BaseObject()});
    EXPECT_EQ(refused->serialize(BaseFormatBinary), nullptr);
    EXPECT_EQ(encoded(refused), "<refused>");
    EXPECT_EQ(index->records()->count(), 1u);
    // Alone it is written with its record, and emptied.
    EXPECT_EQ(encoded(index).size(), 2u + 8u + 56u);
    EXPECT_EQ(index->records()->count(), 0u);
}

TEST_F(BaseSerializerTest, HostileBytesGiveNull)
{
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"nothing", ""},
        {"no version", fromHex("0A")},
        {"a cut compact integer", fromHex("0C 00 5F FF FF")},
        {"a cut string", fromHex("0A 00 05 61 62")},
        {"a negative length", fromHex("0A 00 85 61")},
        {"a string over the length limit", fromHex("0A 00 58 00 00 00 20") + "abc"},  // 2^32
        {"a buffer over the length limit", fromHex("01 00 58 00 00 80 02") + "abc"},  // 320 MiB
        {"a string longer than what is left", fromHex("0A 00 40 7D") + std::string(999, 'a')},
        {"an array with fewer items than counted", fromHex("14 00 05 0B 00")},
        {"an array over the count limit", fromHex("14 00 50 00 00 40")},  // 2^25
                {"an unknown item inside an array", fromHex("14 00 02 0B 00 43 0C 00")},
        {"a dictionary with a number key", fromHex("15 00 01 0C 00 01 0C 00 02")},
        {"a dictionary with a null key", fromHex("15 00 01 0B 00 0C 00 02")},
        {"a dictionary without its last value", fromHex("15 00 01 0A 00 01 61")},
        {"nesting beyond the limit", nestedArrayBytes(BaseSerializer::kMaximumNesting + 1)},
        {"an index counting more records than it holds",
         fromHex("17 00 E8 03 00 00 00 00 00 00") + std::string(56, 'k')},
        {"an index with a cut count", fromHex("17 00 01 00 00")},
        {"a file item with a cut attribute dictionary", fromHex("02 00 15 00 02 0A 00")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decoded(c.bytes), nullptr) << c.what;
    EXPECT_NE(decoded(nestedArrayBytes(BaseSerializer::kMaximumNesting)), nullptr);

    // Every cut of a valid document fails cleanly.
    const std::string whole = encoded(documentOfEveryKind());
    for (std::size_t length = 0; length < whole.size(); length += 1 + length / 64)
        EXPECT_EQ(decoded(whole.substr(0, length)), nullptr) << length;
}

// A stream that cannot tell its size, recording its largest read request.
class UnsizedStream : public ScriptedStream {
public:
    using ScriptedStream::ScriptedStream;
    bool read(void* destination, uint32_t& count) override
    {
        largestRequest = std::max(largestRequest, count);
        return ScriptedStream::read(destination, count);
    }
    uint32_t largestRequest = 0;
};

TEST_F(BaseSerializerTest, AnnouncedLengthsAreNotTrustedBeforeTheBytesArrive)
{
    // A buffer or a file knows what is left: the payload is not even read.
    std::string nulls;
    for (int i = 0; i < 750; ++i)
        nulls += fromHex("0B 00");
    for (const std::string& bytes : {fromHex("01 00 40 7D") + std::string(999, 'b'), fromHex("14 00 40 7D") + nulls}) {
        BaseBuffer* buffer = bufferWith(bytes);
        BaseRef<BaseSerializer> reader = adoptRef(new BaseSerializer(buffer, nullptr));
        EXPECT_EQ(reader->readObject(), nullptr) << toHex(bytes.substr(0, 4));
        EXPECT_EQ(buffer->tell(), 4) << toHex(bytes.substr(0, 4));
    }

    // Any other stream is read as the bytes come: 200 MiB announced, 10 sent.
    for (const char* header : {"0A 00 58 00 00 90 01", "01 00 58 00 00 90 01"}) {
        UnsizedStream stream(fromHex(header) + std::string(10, 'b'));
        BaseRef<BaseSerializer> unsized = adoptRef(new BaseSerializer(&stream, nullptr));
        EXPECT_EQ(unsized->readObject(), nullptr) << header;
        EXPECT_LE(stream.largestRequest, 8192u) << header;
        EXPECT_EQ(stream.consumed(), 17u) << header;
    }

    // The same bytes, really sent, are read.
    const std::string text(50000, 't');
    UnsizedStream stream(encoded(baseString(text)), 700);
    BaseRef<BaseSerializer> unsized = adoptRef(new BaseSerializer(&stream, nullptr));
    EXPECT_EQ(bytesOf(unsized->readObject()), text);
}

// ---- package indexes as items -----------------------------------------------------------------

TEST_F(BaseSerializerTest, PackageIndexesTravelAsTheirOwnBlock)
{
    auto* index = new (0) BasePackageIndex();
    index->addRecord(baseString("a/1.png"), 100, 20);
    index->addRecord(baseString("b/2.png"), 120, 5);
    const std::string block = fromHex("02 00 00 00 00 00 00 00") + "a/1.png" + std::string(33, '\0') +
                              fromHex("64 00 00 00 00 00 00 00 14 00 00 00 00 00 00 00") + "b/2.png" +
                              std::string(33, '\0') + fromHex("78 00 00 00 00 00 00 00 05 00 00 00 00 00 00 00");

    auto* stream = new (0) BaseBuffer();
    BaseRef<BaseSerializer> writer = adoptRef(new BaseSerializer(stream, nullptr));
    ASSERT_TRUE(writer->writeObject(index));
    ASSERT_TRUE(writer->writeObject(baseString("after")));
    EXPECT_EQ(toHex(textOf(stream)), toHex(fromHex("17 00") + block + fromHex("0A 00 05") + "after"));
    // The serializer does not keep the records: written again, the index is empty.
    EXPECT_EQ(toHex(encoded(index)), "17 00 00 00 00 00 00 00 00 00");

    // Read back from a buffer, the index looks its records up there, and the
    // stream goes on after the block.
    BaseRef<BaseSerializer> reader = adoptRef(new BaseSerializer(stream, nullptr));
    auto* back = static_cast<BasePackageIndex*>(reader->readObject());
    ASSERT_TRUE(BaseObject::hasClassName(back, "BasePackageIndex"));
    EXPECT_EQ(compactText(reader->readObject()), "\"after\"");
    EXPECT_EQ(back->recordCount(), 2u);
    BaseIndexRecord* record = back->recordForKey(baseString("b/2.png"));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->offset(), 120);
    EXPECT_EQ(record->size(), 5);
    EXPECT_EQ(back->recordForKey(baseString("c/3.png")), nullptr);

    // Loading by sniffing reads indexes too (they hold no file).
    back = static_cast<BasePackageIndex*>(BaseObject::objectWithBuffer(bufferWith(fromHex("17 00") + block), nullptr));
    ASSERT_TRUE(BaseObject::hasClassName(back, "BasePackageIndex"));
    record = back->recordForKey(baseString("a/1.png"));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->offset(), 100);
}

// ---- the reading thread ---------------------------------------------------------------------------

// A stream whose reads wait (within the test bound) until bytes are fed or
// the pipe is closed.
class Pipe : public IOAbstract {
public:
    bool read(void* destination, uint32_t& count) override
    {
        std::unique_lock<std::mutex> lock(lock_);
        changed_.wait_for(lock, kTestWaitBound, [this] { return !bytes_.empty() || closed_; });
        if (bytes_.empty()) {
            count = 0;
            return false;
        }
        count = static_cast<uint32_t>(std::min<std::size_t>(count, bytes_.size()));
        std::memcpy(destination, bytes_.data(), count);
        bytes_.erase(0, count);
        return true;
    }
    bool write(const void* source, uint32_t count) override
    {
        std::lock_guard<std::mutex> guard(lock_);
        bytes_.append(static_cast<const char*>(source), count);
        changed_.notify_all();
        return true;
    }
    void closePipe()
    {
        std::lock_guard<std::mutex> guard(lock_);
        closed_ = true;
        changed_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::string bytes_;
    bool closed_ = false;
};

// Polls (within the test bound) until the thread's body has returned: its
// state has no waiting of its own that is bounded.
bool finishes(const BaseThread& thread)
{
    const auto deadline = std::chrono::steady_clock::now() + kTestWaitBound;
    while (thread.state() != BaseThread::Finished) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class ProbedSerializer : public BaseSerializer {
public:
    ProbedSerializer(IOAbstract* stream, BaseSerializerDelegate* delegate, TestSignal& destroyed)
        : BaseSerializer(stream, delegate), destroyed_(destroyed)
    {
    }
    ~ProbedSerializer() override { destroyed_.raise(); }

private:
    TestSignal& destroyed_;
};

TEST_F(BaseSerializerTest, TheReadingThreadHandsEveryObjectToTheDelegate)
{
    RecordingDelegate delegate;
    BaseBuffer* stream = bufferWith(encoded(baseString("one")) + encoded(integer(2)) + encoded(BaseNull::null()) +
                                    fromHex("43 0C 00") + encoded(baseString("never")));
    BaseRef<BaseSerializer> serializer = adoptRef(new BaseSerializer(stream, &delegate));
    ASSERT_TRUE(serializer->startReading());
    // The unknown item ends the reading.
    ASSERT_TRUE(finishes(*serializer));
    EXPECT_TRUE(serializer->stop());
    ASSERT_EQ(delegate.objectCount(), 3u);
    EXPECT_EQ(compactText(delegate.objects[0]), "\"one\"");
    EXPECT_EQ(compactText(delegate.objects[1]), "2");
    EXPECT_EQ(delegate.objects[2], BaseNull::null());
}

TEST_F(BaseSerializerTest, TheReadingThreadFollowsAStreamUntilItEnds)
{
    RecordingDelegate delegate;
    TestSignal destroyed;
    auto* pipe = new Pipe();
    auto* serializer = new ProbedSerializer(pipe, &delegate, destroyed);
    ASSERT_TRUE(serializer->startReading());
    EXPECT_FALSE(serializer->startReading());

    const std::string second = encoded(dictionaryWith({{"k", baseString("v")}}));
    ASSERT_TRUE(pipe->writeString(baseString(encoded(baseString("first")))));
    ASSERT_TRUE(delegate.waitForObjects(1));
    // An item that arrives in pieces is read whole.
    pipe->write(second.data(), 3);
    pipe->write(second.data() + 3, static_cast<uint32_t>(second.size() - 3));
    ASSERT_TRUE(delegate.waitForObjects(2));
    EXPECT_EQ(compactText(delegate.objects[1]), "{k=\"v\"}");

    // The owner lets go while a read waits: the thread ends with the stream
    // and takes the serializer with it.
    BaseObject::release(serializer);
    pipe->closePipe();
    EXPECT_TRUE(destroyed.wait());
    BaseObject::release(pipe);
    EXPECT_EQ(delegate.objectCount(), 2u);
}

}  // namespace
