/*
 * Sends values through a real SQLite statement and checks what the format elements bind, refuse
 * and read. The first test binds and reads with the same letter, the second offers values of
 * classes that the letters do not take, and the third reads columns whose stored type differs from
 * the letter's. Two pools are open whenever a column is read, because the readers place their
 * results in the pool below the top one.
 */
#include "qlx/sql/SQLFormatElement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDate.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNull.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseRef.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/sql/SQLTestSupport.h"

namespace {


// Needs more than 32 bits but is exact as a double. Since it has no bit among the low 32, 2^40 + 5
// sent through "I" comes back as 5.
constexpr long long kTwoTo40 = 1LL << 40;

// The overload chosen sets the kind of the number: 42LL makes an integer, 0.1 a double.
BaseObject* number(long long value)
{
    return new (0) BaseNumber(value);
}
BaseObject* number(double value)
{
    return new (0) BaseNumber(value);
}
BaseObject* boolean(bool value)
{
    // The bool argument selects the boolean kind, which differs from an integer 1.
    return new (0) BaseNumber(value);
}
BaseObject* bytes(std::string_view data)
{
    // Taking the length from the view keeps zero bytes in the data.
    return new (0) BaseBuffer(data.data(), static_cast<uint32_t>(data.size()));
}
BaseObject* date(double seconds)
{
    return new (0) BaseDate(seconds);
}

// One value's way through SQLite: the letter, the value that goes in, the type SQLite should
// report for it, and the value that should come out.
struct RoundTrip {
    const char* label;
    char letter;
    // A function and not an object, because the table is built before a test has opened the pool
    // that is to own the value.
    std::function<BaseObject*()> value;
    const char* storedAs;  // SQLite's typeof() of the bound parameter
    std::function<BaseObject*()> expected;
    int expectedKind;  // BaseNumber's kind, or -1 for other classes
};

// Each value bound with a letter, then read back with the same letter.
const RoundTrip kRoundTrips[] = {
    {"I int", 'I', [] { return number(42LL); }, "integer", [] { return number(42LL); }, BaseNumber::kindInteger},
    {"I truncates a double", 'I', [] { return number(-7.9); }, "integer", [] { return number(-7LL); },
     BaseNumber::kindInteger},
    {"I keeps 32 bits", 'I', [] { return number(kTwoTo40 + 5); }, "integer", [] { return number(5LL); },
     BaseNumber::kindInteger},
    {"L 2^40", 'L', [] { return number(kTwoTo40); }, "integer", [] { return number(kTwoTo40); },
     BaseNumber::kindInteger},
    {"L minimum", 'L', [] { return number(static_cast<long long>(INT64_MIN)); }, "integer",
     [] { return number(static_cast<long long>(INT64_MIN)); }, BaseNumber::kindInteger},
    {"F 2^40", 'F', [] { return number(static_cast<double>(kTwoTo40)); }, "real",
     [] { return number(static_cast<double>(kTwoTo40)); }, BaseNumber::kindDouble},
    {"F fraction", 'F', [] { return number(0.1); }, "real", [] { return number(0.1); }, BaseNumber::kindDouble},
    {"F integer kind", 'F', [] { return number(kTwoTo40 + 1); }, "real",
     [] { return number(static_cast<double>(kTwoTo40 + 1)); }, BaseNumber::kindDouble},
    {"B true", 'B', [] { return boolean(true); }, "integer", [] { return boolean(true); }, BaseNumber::kindBoolean},
    {"B zero", 'B', [] { return number(0LL); }, "integer", [] { return boolean(false); }, BaseNumber::kindBoolean},
    {"B a double", 'B', [] { return number(2.5); }, "integer", [] { return boolean(true); },
     BaseNumber::kindBoolean},
    {"D", 'D', [] { return date(1234567890.25); }, "real", [] { return date(1234567890.25); }, -1},
    {"T bytes with a zero", 'T', [] { return baseString(std::string_view("Z\xC3\xBCrich\0tail", 12)); }, "text",
     [] { return baseString(std::string_view("Z\xC3\xBCrich\0tail", 12)); }, -1},
    {"T empty", 'T', [] { return baseString(""); }, "text", [] { return baseString(""); }, -1},
    {"R", 'R', [] { return bytes(std::string_view("\0\1\2\xFF", 4)); }, "blob",
     [] { return bytes(std::string_view("\0\1\2\xFF", 4)); }, -1},
    {"R empty", 'R', [] { return bytes(""); }, "blob", [] { return bytes(""); }, -1},
    {"A text", 'A', [] { return baseString("abc"); }, "text", [] { return baseString("abc"); }, -1},
    {"A integer", 'A', [] { return number(kTwoTo40); }, "integer", [] { return number(kTwoTo40); },
     BaseNumber::kindInteger},
    {"A boolean", 'A', [] { return boolean(true); }, "integer", [] { return number(1LL); },
     BaseNumber::kindInteger},
    {"A double 2^40", 'A', [] { return number(static_cast<double>(kTwoTo40)); }, "real",
     [] { return number(static_cast<double>(kTwoTo40)); }, BaseNumber::kindDouble},
    {"A bytes", 'A', [] { return bytes(std::string_view("\0x", 2)); }, "blob",
     [] { return bytes(std::string_view("\0x", 2)); }, -1},
    {"A date", 'A', [] { return date(86400.5); }, "real", [] { return number(86400.5); }, BaseNumber::kindDouble},
};

// Each row binds its value, has SQLite return it in a single result row, and compares the stored
// type, the class, the value and, for numbers, the kind.
TEST(SQLFormatElementTest, EveryLetterBindsAndReadsItsValues)
{
    BaseAutoreleasePool callerPool;
    SQLDatabaseHandle database = sqltest::openDatabase();
    for (const RoundTrip& row : kRoundTrips) {
        SCOPED_TRACE(row.label);
        // The new element belongs to the caller; adoptRef takes over that reference, so the
        // element is released when the row ends.
        auto element = adoptRef(SQLFormatElement::newElementForLetter(row.letter));
        ASSERT_TRUE(element);
        // Lower case is the same kind.
        EXPECT_STREQ(adoptRef(SQLFormatElement::newElementForLetter(static_cast<char>(row.letter + ('a' - 'A'))))->className(),
                     "SQLFormatElement");

        // Declared outside the block so that it can be examined after the statement and the
        // query's pool are gone.
        BaseObject* read = nullptr;
        {
            BaseAutoreleasePool queryPool;
            // Parameter 1 is used twice, so one bind fills both columns: the type name in 0 and
            // the value in 1. The statement is declared after the pool and is therefore finalized
            // before it, while the text or blob bound without a copy still exists.
            SQLStatement statement = sqltest::prepare(database.get(), "SELECT typeof(?1), ?1");
            ASSERT_TRUE(element->bind(statement.get(), 1, row.value()));
            ASSERT_EQ(sqlite3_step(statement.get()), SQLITE_ROW);
            EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0)), row.storedAs);
            read = element->read(statement.get(), 1);
        }
        // What was read belongs to the caller's pool and outlives the query's.
        ASSERT_NE(read, nullptr);
        BaseObject* expected = row.expected();
        // The class may differ from that of the bound value: a date sent through "A" is stored as
        // a real and comes back as a number.
        EXPECT_STREQ(read->className(), expected->className());
        EXPECT_TRUE(BaseObject::areEqual(read, expected))
            << textOf(read->toString(BaseFormatJSON)) << " read, expected "
            << textOf(expected->toString(BaseFormatJSON));
        // Value and kind are separate results: 2.5 through "B" becomes a boolean, and a boolean
        // through "A" becomes an integer. The check for -1 also keeps the cast away from objects
        // that are not numbers.
        if (row.expectedKind >= 0) {
            EXPECT_EQ(static_cast<BaseNumber*>(read)->kind(), row.expectedKind);
        }
    }
}

// The class alone decides: the text "1" is not parsed for "I", and a plain number is not taken as
// a date's seconds.
TEST(SQLFormatElementTest, ValuesOfAnotherClassDoNotBind)
{
    BaseAutoreleasePool pool;
    SQLDatabaseHandle database = sqltest::openDatabase();
    // BaseNull is refused by the element itself, because the walk in SQLIncrementElement settles
    // NULL before it calls bind.
    const struct {
        char letter;
        std::function<BaseObject*()> value;
    } refused[] = {
        {'I', [] { return baseString("1"); }},
        {'L', [] { return date(1); }},
        {'F', [] { return baseString("1.5"); }},
        {'B', [] { return BaseNull::null(); }},
        {'D', [] { return number(1.0); }},
        {'T', [] { return number(1LL); }},
        {'T', [] { return bytes("x"); }},
        {'R', [] { return baseString("x"); }},
        {'A', [] { return new (0) BaseArray(); }},
        {'A', [] { return new (0) BaseDictionary(); }},
    };
    for (const auto& row : refused) {
        SCOPED_TRACE(row.letter);
        auto element = adoptRef(SQLFormatElement::newElementForLetter(row.letter));
        SQLStatement statement = sqltest::prepare(database.get(), "SELECT ?");
        EXPECT_FALSE(element->bind(statement.get(), 1, row.value()));
    }
    // A null result for an opening bracket matters to parseSQLFormat, which tries each character
    // as a letter first and treats it as structure only after that.
    EXPECT_EQ(SQLFormatElement::newElementForLetter('X'), nullptr);
    EXPECT_EQ(SQLFormatElement::newElementForLetter('['), nullptr);
}

TEST(SQLFormatElementTest, ColumnsAreReadAsTheLettersKind)
{
    BaseAutoreleasePool callerPool;
    // Plays the part of a query's own pool, so that the values read below go to callerPool.
    BaseAutoreleasePool queryPool;
    SQLDatabaseHandle database = sqltest::openDatabase();
    // 4294967296 is 2^32: not zero as a 64-bit integer, but its low 32 bits all are.
    SQLStatement statement = sqltest::prepare(database.get(), "SELECT 4294967296, '42abc', 7, x'00ff', NULL");
    ASSERT_EQ(sqlite3_step(statement.get()), SQLITE_ROW);
    // The element lives only for this call; the value it returns is owned by the pool and stays
    // usable.
    auto readAs = [&](char letter, int column) {
        return adoptRef(SQLFormatElement::newElementForLetter(letter))->read(statement.get(), column);
    };
    // A boolean looks at all 64 bits; "I" keeps the low 32.
    EXPECT_TRUE(static_cast<BaseNumber*>(readAs('B', 0))->boolValue());
    EXPECT_EQ(static_cast<BaseNumber*>(readAs('I', 0))->longLongValue(), 0);
    // SQLite converts the text by its leading digits and ignores the "abc".
    EXPECT_EQ(static_cast<BaseNumber*>(readAs('L', 1))->longLongValue(), 42);
    EXPECT_EQ(textOf(static_cast<BaseString*>(readAs('T', 2))), "7");
    // The same integer column was just read as text; SQLite converts it to the double 7.0 all the
    // same.
    EXPECT_EQ(static_cast<BaseDate*>(readAs('D', 2))->seconds(), 7.0);
    // "A" follows the type of the stored value, here a blob.
    EXPECT_STREQ(readAs('A', 3)->className(), "BaseBuffer");
    // The walk reads NULL columns itself; "A" has no value for them.
    EXPECT_EQ(readAs('A', 4), nullptr);
}

}  // namespace
