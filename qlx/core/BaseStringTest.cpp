/*
 * Exercises the base string class, from how it stores and hashes bytes up to editing, searching,
 * paths, escapes, UTF-8 and the text forms it prints. The tests share a fixture whose autorelease
 * pool holds the strings made by the factories, so a test body can chain calls without releasing
 * anything; strings on the stack and those held through adoptRef stay outside that pool. Many
 * tests loop over a local table of inputs and expected results, with a trace message that names
 * the failing row. Results are turned into std::string before comparison, so embedded zero bytes
 * and exact lengths count. Where a method may hand back its receiver or share an object, the tests
 * compare pointers instead of text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/core/BaseTypedArray.h"
#include "qlx/core/BaseTypedDictionary.h"
#include "qlx/testing/BaseStringText.h"

namespace {

// Turns the array into plain strings in the same order, so that a whole split result can be
// compared with one expected vector, empty pieces included.
std::vector<std::string> pieces(const BaseTypedArray<BaseString>* array)
{
    std::vector<std::string> out;
    for (BaseString* piece : BaseTypedArray<BaseString>::ConstIterator(array))
        out.push_back(textOf(piece));
    return out;
}

// GoogleTest builds a new fixture for each test, so the pool is in place before the body runs and
// goes away after it. Counts read from the pool therefore cover only what the running test made.
class BaseStringTest : public ::testing::Test {
protected:
    // Must outlive the autoreleased strings used in a test body; being a member, it is destroyed
    // after the body's own locals.
    BaseAutoreleasePool pool;
};

// ---- storage --------------------------------------------------------------------

TEST_F(BaseStringTest, FreshEmptyStringIsInlineAndNotALiteral)
{
    BaseString empty;
    EXPECT_EQ(empty.length(), 0u);
    EXPECT_STREQ(empty.cString(), "");
    EXPECT_FALSE(empty.isLiteral());
    // The cast names the constructor that takes text. Null text must give an empty string, just as
    // no argument does.
    BaseString fromNull(static_cast<const char*>(nullptr));
    EXPECT_EQ(fromNull.length(), 0u);
}

TEST_F(BaseStringTest, ConstructorsAndFactories)
{
    // A length of zero or more is taken as given, so 3 keeps "hel"; the -1 below asks the
    // constructor to measure up to the closing zero byte.
    BaseString a("hello", 3);
    EXPECT_EQ(textOf(&a), "hel");
    BaseString b("hello", -1);
    EXPECT_EQ(textOf(&b), "hello");
    BaseString c(b);
    EXPECT_EQ(textOf(&c), "hello");
    EXPECT_EQ(c.hash(), b.hash());
    // The unsigned argument selects the constructor that only reserves room: the length stays 0
    // until bytes are appended.
    BaseString reserved(100u);
    EXPECT_EQ(reserved.length(), 0u);
    reserved.appendBytes("x", 1);
    EXPECT_EQ(textOf(&reserved), "x");

    // Strings built directly on the stack never enter the pool, which gives the factory count
    // below a known start of 0.
    EXPECT_EQ(pool.count(), 0u);
    BaseString* d = BaseString::stringWithString(&b);
    BaseString* e = BaseString::stringWithCString("world");
    BaseString* f = toBaseObject("ref");
    EXPECT_EQ(pool.count(), 3u);  // factories belong to the pool
    EXPECT_EQ(textOf(d), "hello");
    EXPECT_EQ(textOf(e), "world");
    EXPECT_EQ(textOf(f), "ref");

    // The copy starts with a retain count of 1 that is the caller's, so it needs the release at
    // the end of this test; the pool will not do it.
    BaseString* copy = b.copy(0);
    EXPECT_EQ(copy->retainCount(), 1);
    EXPECT_TRUE(BaseObject::areEqual(copy, &b));
    EXPECT_EQ(pool.count(), 3u);  // a copy belongs to the caller
    BaseObject::release(copy);
}

TEST_F(BaseStringTest, GrowthFromInlineToHeap)
{
    BaseString s;
    // Seven bytes and the closing zero byte take eight in all, the most this test expects to fit
    // inline.
    s.appendBytes("1234567", 7);  // still inline
    EXPECT_EQ(textOf(&s), "1234567");
    s.appendBytes("8", 1);  // leaves the inline buffer
    EXPECT_EQ(textOf(&s), "12345678");
    std::string expected = "12345678";
    // Two hundred single appends bring the length to 208, so the heap buffer has to grow again
    // with the earlier text kept.
    for (int i = 0; i < 200; ++i) {
        s.appendCharacter('a' + i % 26);
        expected.push_back(static_cast<char>('a' + i % 26));
    }
    EXPECT_EQ(textOf(&s), expected);
    // The byte just past the length must be zero after growth too, since cString() users rely on
    // the terminator.
    EXPECT_EQ(s.bytes()[s.length()], 0);
}

// A string whose text lies in its own block: at every length around the
// inline room, it reads, hashes, compares and changes like any other.
TEST_F(BaseStringTest, TextInTheStringsBlockBehavesAsAnyText)
{
    // The lengths sit on both sides of the inline limit (7 and 8) and of 16, with 0 and 1 as the
    // smallest cases and 5000 as a large block.
    for (uint32_t length : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 31u, 300u, 5000u}) {
        SCOPED_TRACE(length);
        std::string expected;
        for (uint32_t i = 0; i < length; ++i)
            expected.push_back(static_cast<char>('a' + i % 26));
        // newWithText hands over an owned reference; adoptRef takes it without a further retain,
        // so leaving the loop body releases it.
        auto s = adoptRef(BaseString::newWithText(expected.data(), length));
        // Built the ordinary way from the same bytes, this is the yardstick for hash and equality:
        // where the text is stored must not show in either.
        BaseString plain(expected.data(), static_cast<int>(length));
        EXPECT_EQ(textOf(s.get()), expected);
        EXPECT_EQ(s->bytes()[length], 0);
        EXPECT_EQ(s->hash(), plain.hash());
        EXPECT_TRUE(BaseObject::areEqual(s.get(), &plain));
        auto copy = adoptRef(new BaseString(*s));
        EXPECT_EQ(textOf(copy.get()), expected);

        // A part of its own text, then growth past the room it was made with.
        if (length > 2) {
            // The source lies inside the buffer being overwritten, so the bytes have to survive
            // the move: for length 7, "abcdefg" becomes "bcdef". Lengths 0 and 1 are kept out
            // because length - 2 wraps around there; for 1 it would turn into -1 as an int, which
            // means "measure the text".
            s->setBytes(s->bytes() + 1, static_cast<int>(length - 2));
            expected = expected.substr(1, length - 2);
            EXPECT_EQ(textOf(s.get()), expected);
        }
        // Forty more bytes exceed the room made for the text, so the string has to leave its own
        // block for a separate buffer.
        for (int i = 0; i < 40; ++i) {
            s->appendCharacter('0' + i % 10);
            expected.push_back(static_cast<char>('0' + i % 10));
        }
        EXPECT_EQ(textOf(s.get()), expected);
        EXPECT_EQ(s->bytes()[s->length()], 0);
        // A fresh string of the same bytes gives the reference hash; a hash left over from before
        // the edits would differ from it.
        EXPECT_EQ(s->hash(), BaseString(expected.data(), static_cast<int>(expected.size())).hash());
    }
}

TEST_F(BaseStringTest, LiteralsAreUsedInPlaceAndCopiedOnWrite)
{
    // Static storage gives the array a fixed address, which a constexpr record pointing at it
    // requires.
    static constexpr char source[] = "literal text";
    // The record holds the address, the length without the closing zero byte, and for short text
    // the hash, all worked out by the compiler as the two static_asserts prove.
    constexpr BaseStringLiteral record = BaseString::literal(source);
    static_assert(record.length == 12);
    static_assert(record.hash == BaseString::hashBytes("literal text", 12));

    BaseString* s = BaseString::stringWithLiteral(record);
    EXPECT_TRUE(s->isLiteral());
    // Compares addresses, not text: the string must point straight at the array.
    EXPECT_EQ(s->bytes(), source);  // no bytes copied
    EXPECT_EQ(s->hash(), record.hash);
    // The first write has to move the text into storage of the string's own, because the literal
    // is constant and may be shared by other strings.
    s->appendBytes("!", 1);
    EXPECT_FALSE(s->isLiteral());
    EXPECT_NE(s->bytes(), source);
    EXPECT_EQ(textOf(s), "literal text!");
    EXPECT_STREQ(source, "literal text");  // the literal is untouched

    BaseString* shortLiteral = BaseString::fromLiteral("ab");
    EXPECT_TRUE(shortLiteral->isLiteral());
    // Shortening counts as a write as well: the new end needs a zero byte, which cannot be put
    // into the literal.
    shortLiteral->removeLastCharacters(1);
    EXPECT_EQ(textOf(shortLiteral), "a");
    EXPECT_FALSE(shortLiteral->isLiteral());

    // Long literals carry no hash; the string computes it on use.
    constexpr const BaseStringLiteral& longRecord = "a literal that is longer than thirty-two bytes"_lit;
    // A stored hash of 0 stands for "not computed", which is why no real hash may be 0.
    static_assert(longRecord.hash == 0);
    BaseString* longString = BaseString::stringWithLiteral(longRecord);
    EXPECT_EQ(longString->hash(), BaseString::hashBytes(longRecord.bytes, static_cast<int>(longRecord.length)));

    // A constexpr reference can only bind to an object with static storage, so this line also
    // shows that the suffix yields such a record.
    constexpr const BaseStringLiteral& viaSuffix = "abc"_lit;
    static_assert(viaSuffix.length == 3 && viaSuffix.hash == BaseString::hashBytes("abc"));
    BaseString* replaced = BaseString::stringWithLiteral(viaSuffix);
    // Replacing the whole text must drop the link to the literal, not write through it; the last
    // check reads the record again to prove it.
    replaced->setBytes("completely new text");
    EXPECT_EQ(textOf(replaced), "completely new text");
    EXPECT_STREQ(viaSuffix.bytes, "abc");
}

TEST_F(BaseStringTest, GlobalConstantsBuiltFromLiterals)
{
    // Static, so the key outlives the dictionary that retains it below.
    static BaseString key("waypoint_id"_lit);
    EXPECT_TRUE(key.isLiteral());
    auto dictionary = adoptRef(new BaseDictionary());
    dictionary->setObjectForKey(baseString("value"), &key);
    EXPECT_EQ(textOf(static_cast<BaseString*>(dictionary->objectForCStringKey("waypoint_id"))), "value");
    // One count is the key's own and one is the dictionary's: the dictionary retained this very
    // object instead of copying it.
    EXPECT_EQ(key.retainCount(), 2);
}

TEST_F(BaseStringTest, InternedConstantsAreShared)
{
    // Equal text leads to one shared object, whether it is asked for by literal record or by plain
    // literal. Callers may thus compare such constants by pointer, but must not change them, as
    // other users hold the same object.
    BaseString* a = BaseString::constantString("constant-one"_lit);
    BaseString* b = BaseString::constantString("constant-one");
    BaseString* c = BaseString::constantString("constant-two"_lit);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_TRUE(a->isLiteral());
    EXPECT_EQ(textOf(a), "constant-one");
    EXPECT_EQ(BaseString::constantsTable()->objectForCStringKey("constant-one"), a);
    EXPECT_EQ(BaseString::constantsTable(), BaseString::constantsTable());
    EXPECT_EQ(pool.count(), 0u);  // owned by the table
}

// ---- hashing and equality ---------------------------------------------------------

TEST_F(BaseStringTest, HashBytesIsTheSameAtCompileTimeAndAtRunTime)
{
    // The empty text hashes to 1, so a computed hash can be told from a missing one.
    EXPECT_EQ(BaseString::hashBytes("", 0), 1u);  // 0 would mean "not computed"
    EXPECT_EQ(BaseString().hash(), 1u);
    EXPECT_EQ(BaseString::hashBytes("abc", -1), BaseString::hashBytes("abc", 3));
    // Lengths around the eight-byte steps: the compile-time record of a
    // literal against the hash of a copy made at run time.
    constexpr BaseStringLiteral records[] = {
        BaseString::literal("x"),         BaseString::literal("seven77"),
        BaseString::literal("eight888"),  BaseString::literal("nine99999"),
        BaseString::literal("sixteen-bytes-16"), BaseString::literal("charts/z12/x0001234/y000567.png"),
    };
    // The copy lives at another address and is hashed at run time, once through a string object
    // and once through the measuring form, so both routes must agree with the value the compiler
    // stored.
    for (const BaseStringLiteral& record : records) {
        std::string copy(record.bytes, record.length);
        EXPECT_EQ(BaseString(copy.data(), static_cast<int>(copy.size())).hash(), record.hash) << copy;
        EXPECT_EQ(BaseString::hashBytes(copy.c_str()), record.hash) << copy;
    }
    // Bytes after an embedded zero count when the length is given.
    EXPECT_NE(BaseString::hashBytes("a\0b", 3), BaseString::hashBytes("a\0c", 3));
}

TEST_F(BaseStringTest, LongPathsDifferingInAnyOneByteHashApart)
{
    // Package and tile paths share their length and most of their bytes; a
    // change anywhere, at an odd or even position, must change the hash.
    const std::string base = "charts/z12/x0001234/y0005678/tile0001234.png";
    // Starts with the base's own hash, hence the "+ 1" in the final count.
    std::set<uint32_t> hashes {BaseString::hashBytes(base.data(), static_cast<int>(base.size()))};
    size_t variants = 0;
    for (size_t position = 0; position < base.size(); ++position) {
        for (char replacement : {'0', '7', 'y', '_'}) {
            // Putting the same byte back would give the base path again, with an equal hash, and
            // the check below would fail for no reason.
            if (base[position] == replacement)
                continue;
            std::string changed = base;
            changed[position] = replacement;
            BaseString a(base.data(), static_cast<int>(base.size()));
            BaseString b(changed.data(), static_cast<int>(changed.size()));
            EXPECT_NE(a.hash(), b.hash()) << changed;
            EXPECT_FALSE(BaseObject::areEqual(&a, &b)) << changed;
            hashes.insert(b.hash());
            ++variants;
        }
    }
    // Not only apart from the base: apart from each other as well.
    EXPECT_EQ(hashes.size(), variants + 1);
}

TEST_F(BaseStringTest, TilePathsSpreadOverTheLowBitsOfTheHash)
{
    // A dictionary picks its bucket from the low bits: 65536 paths of one
    // length and layout in 65536 buckets keep every chain short.
    constexpr uint32_t count = 65536;
    // One counter per bucket, holding how many paths landed there.
    std::vector<uint32_t> load(count);
    char path[64];
    for (uint32_t i = 0; i < count; ++i) {
        // The column changes after 256 tiles and the row with each one: i = 300 gives x0001001,
        // y0003044 and tile0000300. The result is 44 characters long, well within the buffer, and
        // snprintf returns that length for the hash call.
        int length = std::snprintf(path, sizeof path, "charts/z12/x%07u/y%07u/tile%07u.png", 1000 + i / 256,
                                   3000 + i % 256, i);
        // The mask keeps the low 16 bits, which works as a remainder only because count is a power
        // of two.
        ++load[BaseString::hashBytes(path, length) & (count - 1)];
    }
    uint32_t used = static_cast<uint32_t>(std::count_if(load.begin(), load.end(), [](uint32_t n) { return n > 0; }));
    // With one path per bucket on average, the fullest bucket may hold no more than 10.
    EXPECT_LE(*std::max_element(load.begin(), load.end()), 10u);
    EXPECT_GT(used, count / 2);  // about 63% for a uniform spread
}

TEST_F(BaseStringTest, EqualityCoversBytesAfterAnEmbeddedZero)
{
    // Mended fault: equality compares every byte of the length.
    BaseString a("ab\0cd", 5);
    // The length has to be passed: measured up to the zero byte, all three strings would be just
    // "ab" and equal.
    BaseString b("ab\0xy", 5);
    BaseString c("ab\0cd", 5);
    EXPECT_EQ(a.length(), 5u);
    EXPECT_FALSE(BaseObject::areEqual(&a, &b));
    EXPECT_TRUE(BaseObject::areEqual(&a, &c));
    EXPECT_NE(a.compare(&b), 0);
    EXPECT_EQ(a.compare(&c), 0);
    // As dictionary keys they are two entries.
    auto dictionary = adoptRef(new BaseDictionary());
    dictionary->setObjectForKey(baseString("1"), &a);
    dictionary->setObjectForKey(baseString("2"), &b);
    EXPECT_EQ(dictionary->count(), 2u);
    // The lookup uses a third object with the bytes of the first, so the entry is found by content
    // and not by address.
    EXPECT_EQ(textOf(static_cast<BaseString*>(dictionary->objectForKey(&c))), "1");
}

TEST_F(BaseStringTest, ShorteningInvalidatesTheHash)
{
    BaseString* s = baseString("abcdef");
    (void)s->hash();
    // The hash was asked for just before, so a stored value exists that this call must discard;
    // otherwise the shortened string would compare and hash as "abcdef".
    s->removeLastCharacters(3);
    EXPECT_TRUE(BaseObject::areEqual(s, baseString("abc")));
    EXPECT_EQ(s->hash(), baseString("abc")->hash());
    // Only three bytes are left; asking for more than that empties the string instead of taking
    // the length below zero.
    s->removeLastCharacters(10);
    EXPECT_EQ(textOf(s), "");
    EXPECT_EQ(s->hash(), 1u);
}

TEST_F(BaseStringTest, EveryChangeInvalidatesTheHash)
{
    // Walks one string through the ways of changing it and reads the hash after each, so every
    // step starts with a stored hash that has to go.
    BaseString* s = baseString("abc");
    uint32_t h = s->hash();
    s->appendBytes("d");
    EXPECT_NE(s->hash(), h);
    EXPECT_EQ(s->hash(), BaseString::hashBytes("abcd"));
    s->setBytes("xyz");
    EXPECT_EQ(s->hash(), BaseString::hashBytes("xyz"));
    // Cuts "xyz" to "xy" and returns the buffer for direct writing.
    char* bytes = s->setLength(2);
    bytes[0] = 'q';
    // The string cannot notice a write through the raw pointer, so whoever writes must call this
    // afterwards, before the hash or equality is used again.
    s->invalidateHash();
    EXPECT_EQ(textOf(s), "qy");
    EXPECT_EQ(s->hash(), BaseString::hashBytes("qy"));
    BaseString* other = baseString("other text");
    s->setString(other);
    EXPECT_EQ(textOf(s), "other text");
    EXPECT_EQ(s->hash(), other->hash());
}

// Results are exactly -1, 0 or 1, and a prefix sorts before the longer text. Bytes compare as
// unsigned values: 0xC3 comes after "z" (0x7A), and "Z" (90) before "a" (97) unless case is
// ignored.
TEST_F(BaseStringTest, Compare)
{
    struct Case {
        const char* a;
        const char* b;
        int expected;
        int expectedCaseInsensitive;
    } cases[] = {
        {"abc", "abc", 0, 0},  {"abc", "abd", -1, -1}, {"b", "a", 1, 1},    {"ab", "abc", -1, -1},
        {"abc", "ab", 1, 1},   {"ABC", "abc", -1, 0},  {"", "", 0, 0},      {"", "a", -1, -1},
        {"Zeta", "alpha", -1, 1}, {"\xc3\xa9", "z", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(baseString(c.a)->compare(baseString(c.b)), c.expected);
        EXPECT_EQ(baseString(c.a)->caseInsensitiveCompare(baseString(c.b)), c.expectedCaseInsensitive);
    }
    auto array = adoptRef(new BaseArray());
    EXPECT_EQ(baseString("x")->compare(array), -1);  // other classes: BaseObject::compare
}

TEST_F(BaseStringTest, IntAndLongLongValues)
{
    // Leading white space and one sign are accepted, and reading stops at the first byte that is
    // no digit, so "3.9" gives 3 and text without digits gives 0. A value too large for 64 bits
    // sticks at the limit; the int is then its low 32 bits, which are all ones (-1) for the
    // maximum and all zeros for the minimum.
    struct Case {
        const char* text;
        int intValue;
        long long longLongValue;
    } cases[] = {
        {"42", 42, 42},
        {"  -17xyz", -17, -17},
        {"+8", 8, 8},
        {"abc", 0, 0},
        {"", 0, 0},
        {"-", 0, 0},
        {"3.9", 3, 3},
        {"\t\n12", 12, 12},
        {"2147483647", 2147483647, 2147483647ll},
        {"4294967297", 1, 4294967297ll},  // "%d" keeps the low 32 bits
        {"9223372036854775807", -1, 9223372036854775807ll},
        {"99999999999999999999", -1, 9223372036854775807ll},
        {"-99999999999999999999", 0, -9223372036854775807ll - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(baseString(c.text)->intValue(), c.intValue);
        EXPECT_EQ(baseString(c.text)->longLongValue(), c.longLongValue);
    }
}

// ---- mutation ----------------------------------------------------------------------

TEST_F(BaseStringTest, AppendingAStringToItselfDoublesIt)
{
    BaseString* s = baseString("abc");
    // Source and target are the same buffer. Growing it may move the text, so the source must stay
    // readable until the copy is done, and the count must be the old length, 3.
    s->appendString(s);
    EXPECT_EQ(textOf(s), "abcabc");
    BaseString* longer = baseString("0123456789");
    // Two doublings take the length from 10 to 20 to 40, past the inline room.
    longer->appendString(longer);
    longer->appendString(longer);
    EXPECT_EQ(textOf(longer), "0123456789012345678901234567890123456789");
    // A slice of the string's own bytes: offset 5, three bytes, so "567" goes to the end.
    longer->appendBytes(longer->bytes() + 5, 3);
    EXPECT_EQ(textOf(longer), "0123456789012345678901234567890123456789567");
    // Here the kept part has to move to the front of the same buffer before the length shrinks to
    // 5.
    longer->setBytes(longer->bytes() + 10, 5);
    EXPECT_EQ(textOf(longer), "01234");
}

TEST_F(BaseStringTest, AppendCharacterEncodesUtf8)
{
    // The rows cover sequences of one to six bytes, the last two for values above the Unicode
    // limit 0x10FFFF. 0x20AC splits into the bits 2, 0x02 and 0x2C, which gives E2 82 AC.
    struct Case {
        uint32_t codePoint;
        const char* bytes;
    } cases[] = {
        {'A', "A"},
        {0xE9, "\xc3\xa9"},
        {0x7FF, "\xdf\xbf"},
        {0x20AC, "\xe2\x82\xac"},
        {0x1F600, "\xf0\x9f\x98\x80"},
        {0x200000, "\xf8\x88\x80\x80\x80"},
        {0x7FFFFFFF, "\xfd\xbf\xbf\xbf\xbf\xbf"},
    };
    for (const Case& c : cases) {
        BaseString s;
        s.appendCharacter(c.codePoint);
        EXPECT_EQ(textOf(&s), c.bytes);
        uint32_t index = 0;
        // Reads back what was just written. The index is passed by reference and moves on by the
        // bytes consumed, so it must end at the length.
        EXPECT_EQ(s.nextCharacter(index), c.codePoint);
        EXPECT_EQ(index, s.length());
    }
}

TEST_F(BaseStringTest, AppendPathComponent)
{
    // The join has exactly one slash: one is dropped when both sides bring it, and one is added
    // when neither does. An empty receiver gets none, so a relative component stays relative.
    struct Case {
        const char* receiver;
        const char* component;
        const char* expected;
    } cases[] = {
        {"a/", "/b", "a/b"}, {"a", "b", "a/b"}, {"", "b", "b"}, {"a/", "b", "a/b"},
        {"a", "/b", "a/b"},  {"", "/b", "/b"},  {"/", "b", "/b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.receiver) + " + " + c.component);
        BaseString* s = baseString(c.receiver);
        s->appendPathComponent(baseString(c.component));
        EXPECT_EQ(textOf(s), c.expected);
        // The form that returns a new string is run on a fresh receiver, because the one above has
        // already been changed.
        EXPECT_EQ(textOf(baseString(c.receiver)->stringByAppendingPathComponent(baseString(c.component))), c.expected);
    }
}

TEST_F(BaseStringTest, AppendJoined)
{
    auto array = adoptRef(new BaseArray());
    BaseString* s = baseString("[");
    s->appendJoined(array, ", ");
    EXPECT_EQ(textOf(s), "[");  // an empty array appends nothing
    array->addObject(baseString("a"));
    array->addObject(baseString("b"));
    // The array may hold objects other than strings; the number takes part with its text, "3".
    array->addObject(new (0) BaseNumber(3));
    // Separators go between elements only, so none follows the "[" that was already there.
    s->appendJoined(array, ", ");
    EXPECT_EQ(textOf(s), "[a, b, 3");
    BaseString* t = baseString("");
    // A null separator joins the elements with nothing between them.
    t->appendJoined(array, nullptr);
    EXPECT_EQ(textOf(t), "ab3");
}

// ---- search and substrings --------------------------------------------------------------

TEST_F(BaseStringTest, SearchAndPrefixes)
{
    BaseString* s = baseString("Hello World");
    EXPECT_TRUE(s->containsString("World"));
    EXPECT_FALSE(s->containsString("world"));
    // The second argument, 1, makes the search ignore case; without it the match is exact.
    EXPECT_TRUE(s->containsString("world", 1));
    EXPECT_TRUE(s->containsString(""));
    EXPECT_TRUE(s->hasPrefix("Hell"));
    EXPECT_FALSE(s->hasPrefix("hell"));
    EXPECT_TRUE(s->hasPrefixString(baseString("Hello")));
    EXPECT_TRUE(s->hasSuffix("World"));
    // The suffix is one byte longer than the text, so this has to be refused before any bytes are
    // compared.
    EXPECT_FALSE(s->hasSuffix("Hello World!"));
    EXPECT_TRUE(s->hasSuffixString(baseString("World")));
    EXPECT_FALSE(s->hasSuffixString(baseString("WORLD")));
    EXPECT_TRUE(s->hasSuffixString(baseString("WORLD"), 1));
    // Gives the offset of the first match, counted from 0; -1 means there is none.
    EXPECT_EQ(s->indexOf("o"), 4);
    EXPECT_EQ(s->indexOf("xyz"), -1);
    EXPECT_EQ(s->indexOfString(baseString("World")), 6);
    EXPECT_EQ(s->indexOfString(baseString("world")), -1);
}

TEST_F(BaseStringTest, Substrings)
{
    BaseString* s = baseString("abcdef");
    // The second argument is the end, not a length, and is itself excluded: 1 to 3 gives "bc".
    EXPECT_EQ(textOf(s->substring(1, 3)), "bc");
    EXPECT_EQ(textOf(s->substring(4, 100)), "ef");
    // Bounds are brought into range instead of failing: a start beyond the end or the text gives
    // an empty string, an end that is too large stops at the last byte, and -3 counts as 0.
    EXPECT_EQ(textOf(s->substring(5, 2)), "");
    EXPECT_EQ(textOf(s->substring(10, 20)), "");
    EXPECT_EQ(textOf(s->substring(-3, 2)), "ab");

    EXPECT_EQ(textOf(baseString("[a, b]")->substringBetween('[', ']')), "a, b");
    EXPECT_EQ(textOf(baseString("[]")->substringBetween('[', ']')), "");
    // Reaches from the first opening mark to the last closing one, so the inner "]" stays in the
    // result.
    EXPECT_EQ(textOf(baseString("x[a]y]z")->substringBetween('[', ']')), "a]y");
    EXPECT_EQ(textOf(baseString("no brackets")->substringBetween('[', ']')), "");
    // Both marks are present but in the wrong order, which counts as no match.
    EXPECT_EQ(textOf(baseString("]a[")->substringBetween('[', ']')), "");

    BaseString* prefixed = baseString("prefix-rest");
    EXPECT_EQ(textOf(prefixed->stringByRemovingPrefix("prefix-")), "rest");
    // With nothing to remove no new string is made, so callers must not take the result for a
    // separate copy they may change.
    EXPECT_EQ(prefixed->stringByRemovingPrefix("other"), prefixed);  // the receiver itself
    BaseString* empty = baseString("");
    EXPECT_EQ(empty->stringByRemovingPrefix(""), empty);

    EXPECT_EQ(textOf(baseString("a.b.c")->stringByReplacingCharacter('.', '/')), "a/b/c");
    EXPECT_EQ(textOf(baseString("aXbXXc")->stringByReplacingOccurrences("X", "--")), "a--b----c");
    EXPECT_EQ(textOf(baseString("aaaa")->stringByReplacingOccurrences("aa", "a")), "aa");  // not searched again
    // An empty search text would match everywhere; it leaves the text as it is.
    EXPECT_EQ(textOf(baseString("abc")->stringByReplacingOccurrences("", "x")), "abc");
    // The static form takes the string as an argument, so a null one can be passed and gives null
    // back.
    EXPECT_EQ(BaseString::stringByReplacingOccurrences(nullptr, "a", "b"), nullptr);
    EXPECT_EQ(textOf(baseString("ab")->stringByAppendingString(baseString("cd"))), "abcd");
}

TEST_F(BaseStringTest, ComponentsSeparatedByString)
{
    using Pieces = std::vector<std::string>;
    struct Case {
        const char* receiver;
        // Null and empty separators both mean "do not split", giving one piece with the whole
        // text.
        const char* separator;
        // Limits the number of pieces, not of cuts: the last piece keeps the rest with its
        // separators, so 2 turns "a,,b," into "a" and ",b,". Both 0 and 1 leave the text whole.
        unsigned maximum;
        Pieces expected;
    } cases[] = {
        {"a,,b,", ",", 0xFFFFFFFFu, {"a", "", "b", ""}},
        {"a,,b,", ",", 2, {"a", ",b,"}},
        {"a,,b,", ",", 3, {"a", "", "b,"}},
        {"a,,b,", ",", 1, {"a,,b,"}},
        {"a,,b,", ",", 0, {"a,,b,"}},
        {"", ",", 0xFFFFFFFFu, {""}},
        {",a", ",", 0xFFFFFFFFu, {"", "a"}},
        {"abc", ",", 0xFFFFFFFFu, {"abc"}},
        {"a::b::c", "::", 0xFFFFFFFFu, {"a", "b", "c"}},
        {"abc", nullptr, 0xFFFFFFFFu, {"abc"}},
        {"abc", "", 0xFFFFFFFFu, {"abc"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.receiver) + " / " + (c.separator ? c.separator : "null") + " / " +
                     std::to_string(c.maximum));
        BaseTypedArray<BaseString>* result =
            baseString(c.receiver)->componentsSeparatedByString(c.separator, c.maximum);
        // Splitting keeps empty pieces, including one before a leading and one after a trailing
        // separator; even empty text yields one empty piece.
        EXPECT_EQ(pieces(result), c.expected);
    }
    EXPECT_EQ(BaseString::componentsSeparatedByString(nullptr, ","), nullptr);
}

// ---- paths ------------------------------------------------------------------------------

TEST_F(BaseStringTest, Paths)
{
    // A trailing slash means an empty last component, yet deleting the last component of "a/b/"
    // gives "a". Deleting it from "/a" leaves empty text, not "/".
    struct Case {
        const char* path;
        const char* last;
        const char* lastWithoutExtension;
        const char* deletingLast;
        const char* deletingExtension;
        // Without the dot, and taken after the last one only: "archive.tar.gz" has "gz" and keeps
        // "archive.tar" as its stem.
        const char* extension;
    } cases[] = {
        {"a/b/c.txt", "c.txt", "c", "a/b", "a/b/c", "txt"},
        {"/a", "a", "a", "", "/a", ""},
        {"a/b/", "", "", "a", "a/b/", ""},
        {"file", "file", "file", "", "file", ""},
        {"archive.tar.gz", "archive.tar.gz", "archive.tar", "", "archive.tar", "gz"},
        // Mended fault: only a "." after the last "/" starts an extension.
        {"dir.d/file", "file", "file", "dir.d", "dir.d/file", ""},
        {"dir.d/file.x", "file.x", "file", "dir.d", "dir.d/file", "x"},
        {"/", "", "", "", "/", ""},
        {"", "", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        BaseString* path = baseString(c.path);
        // The argument says whether the extension stays: 1 keeps it, 0 cuts it off.
        EXPECT_EQ(textOf(path->lastPathComponent(1)), c.last);
        EXPECT_EQ(textOf(path->lastPathComponent(0)), c.lastWithoutExtension);
        EXPECT_EQ(textOf(path->stringByDeletingLastPathComponent()), c.deletingLast);
        EXPECT_EQ(textOf(path->stringByDeletingPathExtension()), c.deletingExtension);
        EXPECT_EQ(textOf(path->pathExtension()), c.extension);
    }
}

TEST_F(BaseStringTest, RemovingTrailingSlash)
{
    BaseString* root = baseString("/");
    // A lone slash is the root and has to stay, or the path would become empty.
    EXPECT_EQ(root->stringByRemovingTrailingSlash(), root);
    // On Windows "C:" without the slash means the current directory of that drive, so removing it
    // would change the path's meaning.
    BaseString* drive = baseString("C:/");
    EXPECT_EQ(drive->stringByRemovingTrailingSlash(), drive);
    EXPECT_EQ(textOf(baseString("a/b/")->stringByRemovingTrailingSlash()), "a/b");
    BaseString* plain = baseString("a/b");
    EXPECT_EQ(plain->stringByRemovingTrailingSlash(), plain);
    EXPECT_EQ(textOf(baseString("abc/")->stringByRemovingTrailingSlash()), "abc");
}

// ---- escapes and character classes --------------------------------------------------------

TEST_F(BaseStringTest, Escapes)
{
    // This form escapes the hyphen and, in the next check, the slash, while the dot stays; hex
    // digits are written in lower case.
    EXPECT_EQ(textOf(baseString("a b-c.d")->stringByAddingPercentEscapes()), "a%20b%2dc.d");
    EXPECT_EQ(textOf(baseString("\xc3\xa9/x")->stringByAddingPercentEscapes()), "%c3%a9%2fx");
    // The path form leaves slashes alone, so the folder structure survives and only the names
    // between them are escaped.
    EXPECT_EQ(textOf(baseString("my dir/my file.txt")->stringByAddingPathEscapes()), "my%20dir/my%20file.txt");
    EXPECT_EQ(textOf(baseString("/a b/")->stringByAddingPathEscapes()), "/a%20b/");
    EXPECT_EQ(textOf(baseString("")->stringByAddingPathEscapes()), "");
    EXPECT_EQ(textOf(baseString("/a-b_c.d~e/100%+#?\xC3\xA9")->stringByAddingPathEscapes()),
              "/a-b_c.d~e/100%25%2b%23%3f%c3%a9");

    // Decoding never fails; it skips what it cannot use. A plus sign stays a plus, a bad pair like
    // "%zz" vanishes whole, and a lone "%" is dropped. "%4" at the end gives the byte 4, "%00"
    // adds nothing, and "%e9" gives a single byte even though that is not valid UTF-8.
    struct Case {
        const char* in;
        const char* out;
    } decoding[] = {
        {"a+b%41%", "a bA"}, {"%2fpath%20x", "/path x"}, {"100%", "100"}, {"%zz", ""}, {"%zzy", "y"},
        {"%4", "\x04"},      {"%00x", "x"},             {"plain", "plain"}, {"%%41", "A"},
        {"%e9t%C3%A9", "\xe9t\xc3\xa9"},
    };
    for (const Case& c : decoding) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(textOf(baseString(c.in)->stringByRemovingPercentEscapes()), c.out);
    }

    // All five special characters become entities here, both kinds of quotes too; the XML property
    // list further down leaves quotes as they are.
    EXPECT_EQ(textOf(baseString("<a href='x'>\"&\"</a>")->stringByEscapingXMLEntities()),
              "&lt;a href=&apos;x&apos;&gt;&quot;&amp;&quot;&lt;/a&gt;");
}

TEST_F(BaseStringTest, CharacterClasses)
{
    EXPECT_FALSE(baseString("")->containsXMLSpecialCharacters());
    EXPECT_FALSE(baseString("plain")->containsXMLSpecialCharacters());
    EXPECT_TRUE(baseString("a & b")->containsXMLSpecialCharacters());
    EXPECT_TRUE(baseString("a<b")->containsXMLSpecialCharacters());
    EXPECT_TRUE(baseString("a>b")->containsXMLSpecialCharacters());
    // Control bytes, 0x7F among them, count as special just like markup characters.
    EXPECT_TRUE(baseString("a\x1f")->containsXMLSpecialCharacters());
    EXPECT_TRUE(baseString("a\x7f")->containsXMLSpecialCharacters());
    EXPECT_FALSE(baseString("caf\xc3\xa9 & co")->containsXMLSpecialCharacters());

    EXPECT_TRUE(baseString("")->isASCII());
    EXPECT_TRUE(baseString("abc~")->isASCII());
    EXPECT_FALSE(baseString("caf\xc3\xa9")->isASCII());

    // Letters, digits and underscores are accepted, but no digit in front, and empty text is no
    // identifier. The quoted keys tested at the end are written bare or in brackets along the same
    // line.
    EXPECT_TRUE(baseString("abc")->isIdentifier());
    EXPECT_TRUE(baseString("_a1")->isIdentifier());
    EXPECT_FALSE(baseString("1a")->isIdentifier());
    EXPECT_FALSE(baseString("")->isIdentifier());
    EXPECT_FALSE(baseString("a-b")->isIdentifier());
    EXPECT_FALSE(baseString("a b")->isIdentifier());
}

// ---- UTF-8, case and diacritics ----------------------------------------------------------

TEST_F(BaseStringTest, NextCharacterDecodesAndRejectsMalformedSequences)
{
    // The over-long rows hold values that fit a shorter form: E0 80 AF would decode to 0x2F, a
    // slash, and F0 8F BF BF to 0xFFFF, which needs only three bytes. Taking them would give one
    // character several spellings.
    struct Case {
        const char* bytes;
        std::vector<uint32_t> codePoints;  // decoded until the first 0
    } cases[] = {
        {"abc", {'a', 'b', 'c'}},
        {"\xc3\xa9t\xc3\xa9", {0xE9, 't', 0xE9}},
        {"\xe2\x82\xac", {0x20AC}},
        {"\xf0\x9f\x98\x80!", {0x1F600, '!'}},
        {"a\x80z", {'a'}},                  // a continuation byte cannot begin
        {"a\xc3", {'a'}},                   // truncated
        {"a\xc3(", {'a'}},                  // bad continuation
        {"\xc0\xaf", {}},                   // over-long "/"
        {"\xe0\x80\xaf", {}},               // over-long
        {"\xe0\xa0\x80", {0x800}},          // shortest three-byte form
        {"\xf0\x8f\xbf\xbf", {}},           // over-long
        {"\xfe", {}},
        {"\xff", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        BaseString* s = baseString(c.bytes);
        std::vector<uint32_t> decoded;
        uint32_t index = 0;
        // A return of 0 means either the end or a malformed sequence, so this loop stops at the
        // first bad byte and the text behind it is not read.
        while (uint32_t codePoint = s->nextCharacter(index))
            decoded.push_back(codePoint);
        EXPECT_EQ(decoded, c.codePoints);
    }
    uint32_t index = 3;
    EXPECT_EQ(baseString("abc")->nextCharacter(index), 0u);  // at the end
}

TEST_F(BaseStringTest, CaseMappingOnlyChangesPosixLetters)
{
    // The literal is in two parts because "a" is a hex digit and would otherwise be read as part
    // of the escape before it.
    EXPECT_EQ(textOf(baseString("\xc3\xa9" "a")->uppercaseString()), "\xc3\xa9" "A");
    EXPECT_EQ(textOf(baseString("Hello World 123")->uppercaseString()), "HELLO WORLD 123");
    EXPECT_EQ(textOf(baseString("Hello World 123")->lowercaseString()), "hello world 123");
    EXPECT_EQ(textOf(baseString("\xc3\x89LAN")->lowercaseString()), "\xc3\x89lan");
    // A malformed sequence ends the result early.
    EXPECT_EQ(textOf(baseString("ab\x80" "cd")->uppercaseString()), "AB");
}

TEST_F(BaseStringTest, RemovingDiacritics)
{
    // One character becomes one character: the sharp s turns into a single "B". The mapping is not
    // the same for both cases, as the capital thorn becomes "P" and the small one stays. Malformed
    // input ends the result early, here after "ab".
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"\xc3\x89l\xc3\xa8ve", "Eleve"},             // Élève
        {"\xc3\x9e\xc3\xb3r", "Por"},                  // Þór
        {"\xc3\x87\xc3\xa7\xc3\x91\xc3\xb1", "CcNn"},  // ÇçÑñ
        {"\xc3\x97\xc3\xb7\xc3\xbe", "\xc3\x97\xc3\xb7\xc3\xbe"},  // × ÷ þ stay
        {"\xc3\x9f\xc3\xbf\xc3\x98", "ByO"},           // ß ÿ Ø
        {"\xe2\x82\xac 5", "\xe2\x82\xac 5"},          // above 255: unchanged
        {"ab\x80" "cd", "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(textOf(baseString(c.in)->stringByRemovingDiacritics()), c.out);
    }
    // Every table entry.
    const char* expected = "AAAAAAACEEEEIIIIDNOOOOO\xc3\x97OUUUUYPBaaaaaaaceeeeiiiionooooo\xc3\xb7ouuuuy\xc3\xbey";
    // Holds the 64 characters from 192 to 255 in order, so a wrong entry shows up at its own place
    // in the expected text.
    BaseString all;
    for (uint32_t c = 192; c <= 255; ++c)
        all.appendCharacter(c);
    EXPECT_EQ(textOf(all.stringByRemovingDiacritics()), expected);
}

// ---- description formats -------------------------------------------------------------

TEST_F(BaseStringTest, TextsInEveryFormat)
{
    // The source is a std::string because one row contains a zero byte, which a plain C string
    // would end at.
    struct Case {
        std::string source;
        // Null here and in the xml column means that this form is not checked for the row. The
        // debug form only adds quotes and escapes nothing.
        const char* debug;
        const char* json;
        // Same short escapes as JSON, but other control bytes are written as three decimal digits:
        // 0x1F is 31, hence \031.
        const char* quoted;
        // Line feed and carriage return become numeric character references, while a tab is copied
        // as it is.
        const char* xml;
    };
    const std::vector<Case> cases = {
        {"ab", "\"ab\"", "\"ab\"", "\"ab\"", "<string>ab</string>"},
        {"", "\"\"", "\"\"", "\"\"", "<string></string>"},
        {"a\"b\\c/d", "\"a\"b\\c/d\"", "\"a\\\"b\\\\c/d\"", "\"a\\\"b\\\\c/d\"",
         "<string>a\"b\\c/d</string>"},
        {"\b\t\n\r", "\"\b\t\n\r\"", "\"\\b\\t\\n\\r\"", "\"\\b\\t\\n\\r\"",
         "<string>\b\t&#10;&#13;</string>"},
        {std::string("\x01\x0e\x1f\x0b\x0c\x00", 6), nullptr, "\"\\u0001\\u000E\\u001F\\u000B\\u000C\\u0000\"",
         "\"\\001\\014\\031\\011\\012\\000\"", nullptr},
        // 127 and bytes of 128 and more are copied.
        {"\x7f\xc3\xa9", "\"\x7f\xc3\xa9\"", "\"\x7f\xc3\xa9\"", "\"\x7f\xc3\xa9\"",
         "<string>\x7f\xc3\xa9</string>"},
        // The XML property list stays well-formed.
        {"a&b<c>d'e", "\"a&b<c>d'e\"", "\"a&b<c>d'e\"", "\"a&b<c>d'e\"", "<string>a&amp;b&lt;c&gt;d'e</string>"},
    };
    for (const Case& c : cases) {
        // Made with the explicit size, so the row with the zero byte keeps all six bytes.
        BaseString* s = new (0) BaseString(c.source.data(), static_cast<int>(c.source.size()));
        if (c.debug) {
            EXPECT_EQ(textOf(s->toString(BaseFormatDebug)), c.debug);
        }
        EXPECT_EQ(textOf(s->toString(BaseFormatJSON)), c.json);
        EXPECT_EQ(textOf(s->toString(BaseFormatQuotedPropertyList)), c.quoted);
        if (c.xml) {
            EXPECT_EQ(textOf(s->toString(BaseFormatXMLPropertyList)), c.xml);
        }
        EXPECT_EQ(textOf(s->toString(BaseFormatRaw)), c.source);
        // Compact and sorted-keys bits change nothing for a string.
        EXPECT_EQ(textOf(s->toString(BaseFormatJSON | BaseFormatCompact | BaseFormatSortedKeys)), c.json);
    }
    // The header bit puts a line with the class name in front of the value; the name is followed
    // by a space before the line break.
    EXPECT_EQ(textOf(baseString("x")->toString(BaseFormatQuotedPropertyList | BaseFormatHeaderClassName)),
              "-- BaseString \n\"x\"");
}

TEST_F(BaseStringTest, KeyDescriptions)
{
    // In the quoted format an identifier stands bare, and other keys, the empty one included, go
    // into brackets as an escaped string. JSON quotes each key, XML wraps it in a key element with
    // entities, and the debug and raw forms print the bare text.
    struct Case {
        const char* key;
        uint32_t formatWord;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"name", BaseFormatQuotedPropertyList, "name"},
        {"_a1", BaseFormatQuotedPropertyList, "_a1"},
        {"a key", BaseFormatQuotedPropertyList, "[\"a key\"]"},
        {"1st", BaseFormatQuotedPropertyList, "[\"1st\"]"},
        {"", BaseFormatQuotedPropertyList, "[\"\"]"},
        {"q\"", BaseFormatQuotedPropertyList, "[\"q\\\"\"]"},
        {"a key", BaseFormatJSON, "\"a key\""},
        {"t\tb", BaseFormatJSON, "\"t\\tb\""},
        {"a&<b>", BaseFormatXMLPropertyList, "<key>a&amp;&lt;b&gt;</key>"},
        {"a key", BaseFormatDebug, "a key"},
        {"a key", BaseFormatRaw, "a key"},
        // Header bits never reach a key.
        {"k", BaseFormatJSON | BaseFormatHeaderClassName, "\"k\""},
    };
    // No trace is set in this loop, so the key and format are streamed into the message to tell
    // which row failed.
    for (const Case& c : cases)
        EXPECT_EQ(textOf(baseString(c.key)->keyDescription(c.formatWord)), c.expected) << c.key << " " << c.formatWord;
}

}  // namespace
