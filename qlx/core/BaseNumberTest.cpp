/*
 * Checks that a BaseNumber keeps a value together with its kind, and that conversions, equality,
 * order, hash, copy and text follow from that pair. Single numbers mostly stand on the stack,
 * while the tables of cases make theirs with new (0) under a local pool, which owns them until the
 * test ends. The text helper renders a number through appendNumberText, both to check the wording
 * and to name the current row when a conversion fails. The tests share no state, so their order
 * does not matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"

namespace {

// The bytes are copied out by length, because the BaseString that holds them ends with this call.
std::string text(const BaseNumber& number)
{
    BaseString s;
    number.appendNumberText(&s);
    return std::string(s.bytes(), s.length());
}

TEST(BaseNumber, ConstructorsAndKinds)
{
    BaseNumber none;
    EXPECT_EQ(none.kind(), BaseNumber::kindDouble);
    EXPECT_TRUE(std::isnan(none.doubleValue()));
    EXPECT_EQ(BaseNumber(2.5).kind(), BaseNumber::kindDouble);
    EXPECT_EQ(BaseNumber(7ll).kind(), BaseNumber::kindInteger);
    EXPECT_EQ(BaseNumber(7l).kind(), BaseNumber::kindInteger);
    EXPECT_EQ(BaseNumber(-1).longLongValue(), -1);  // sign-extended
    EXPECT_EQ(BaseNumber(0xFFFFFFFFu).longLongValue(), 4294967295ll);  // zero-extended
    EXPECT_EQ(BaseNumber(true).kind(), BaseNumber::kindBoolean);
    EXPECT_STREQ(none.className(), "BaseNumber");
}

TEST(BaseNumber, Setters)
{
    BaseNumber n;
    n.setInt(-3);
    EXPECT_EQ(n.kind(), BaseNumber::kindInteger);
    EXPECT_EQ(n.longLongValue(), -3);
    n.setBool(true);
    EXPECT_EQ(n.kind(), BaseNumber::kindBoolean);
    EXPECT_TRUE(n.boolValue());
    n.setDouble(1.25);
    EXPECT_EQ(n.kind(), BaseNumber::kindDouble);
    // 9000000000 does not fit in 32 bits (its high half is 2), so a transfer by way of int would
    // show.
    BaseNumber other(9000000000ll);
    n.setNumber(&other);
    EXPECT_EQ(n.kind(), BaseNumber::kindInteger);
    EXPECT_EQ(n.longLongValue(), 9000000000ll);
    EXPECT_EQ(n.hash(), other.hash());
}

TEST(BaseNumber, Conversions)
{
    struct Case {
        BaseNumber* number;
        double d;
        int i;
        long long ll;
        bool b;
    };
    // Must be open before the table is built: new (0) hands each number to the top pool, and the
    // rows only borrow them.
    BaseAutoreleasePool pool;
    // Doubles saturate but integers wrap: 1e30 gives the largest int, while 5000000000 keeps its
    // low 32 bits, 5000000000 - 4294967296 = 705032704. The smallest values are written as "-max -
    // 1" because their magnitude does not fit the signed type.
    Case cases[] = {
        {new (0) BaseNumber(2.9), 2.9, 2, 2, true},
        {new (0) BaseNumber(-2.9), -2.9, -2, -2, true},
        {new (0) BaseNumber(0.0), 0.0, 0, 0, false},
        {new (0) BaseNumber(1e30), 1e30, 2147483647, 9223372036854775807ll, true},
        {new (0) BaseNumber(-1e30), -1e30, -2147483647 - 1, -9223372036854775807ll - 1, true},
        {new (0) BaseNumber(5000000000ll), 5e9, 705032704, 5000000000ll, true},
        {new (0) BaseNumber(0), 0.0, 0, 0, false},
        {new (0) BaseNumber(true), 1.0, 1, 1, true},
        {new (0) BaseNumber(false), 0.0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(text(*c.number));
        EXPECT_DOUBLE_EQ(c.number->doubleValue(), c.d);
        EXPECT_EQ(c.number->intValue(), c.i);
        EXPECT_EQ(c.number->longLongValue(), c.ll);
        EXPECT_EQ(c.number->boolValue(), c.b);
    }
    BaseNumber nan;
    EXPECT_TRUE(nan.boolValue());  // NaN compares unequal to 0.0
    EXPECT_EQ(nan.intValue(), 0);
}

TEST(BaseNumber, EqualityAndCompare)
{
    BaseAutoreleasePool pool;
    BaseNumber one(1), oneDouble(1.0), oneBool(true), two(2), half(0.5), nan, nan2;
    // The kind is a field, not a class, so both operands pass the typeid test in areEqual and
    // reach isEqual.
    EXPECT_TRUE(BaseObject::areEqual(&one, &oneDouble));  // different kinds: as doubles
    EXPECT_TRUE(BaseObject::areEqual(&one, &oneBool));
    EXPECT_FALSE(BaseObject::areEqual(&one, &two));
    EXPECT_FALSE(BaseObject::areEqual(&nan, &nan2));  // NaN equals nothing
    // 2^53 + 1 and 2^53: a double cannot hold the first, so comparing these two as doubles would
    // make them equal.
    BaseNumber big1(9007199254740993ll), big2(9007199254740992ll);
    EXPECT_FALSE(BaseObject::areEqual(&big1, &big2));  // all 64 bits of integers

    EXPECT_EQ(one.compare(&two), -1);
    EXPECT_EQ(two.compare(&one), 1);
    EXPECT_EQ(one.compare(&oneDouble), 0);
    EXPECT_EQ(half.compare(&one), -1);
    // A result of 0 therefore does not imply equality once NaN is involved, which matters to code
    // that sorts by compare.
    EXPECT_EQ(nan.compare(&one), 0);  // unordered
    BaseNumber no(false);
    EXPECT_EQ(no.compare(&oneBool), -1);
    EXPECT_EQ(big1.compare(&big2), 1);
    // Against other classes: BaseObject::compare ("BaseString" > "BaseNumber").
    EXPECT_EQ(one.compare(BaseString::stringWithCString("1")), 1);
}

TEST(BaseNumber, HashFoldsTheValueBytes)
{
    double d = 2.5;
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    EXPECT_EQ(BaseNumber(2.5).hash(), static_cast<uint32_t>(bits ^ (bits >> 32)));
    // High half 1, low half 2: 1 ^ 2 = 3.
    EXPECT_EQ(BaseNumber(0x100000002ll).hash(), 3u);
    EXPECT_EQ(BaseNumber(true).hash(), 1u);
    EXPECT_EQ(BaseNumber(false).hash(), 0u);
}

TEST(BaseNumber, CopyKeepsKindAndValue)
{
    BaseNumber source(true);
    // copy returns a reference the caller owns, and adoptRef takes it over without retaining
    // again, hence the count of 1.
    auto copy = adoptRef(source.copy(0));
    EXPECT_EQ(copy->retainCount(), 1);
    EXPECT_EQ(copy->kind(), BaseNumber::kindBoolean);
    EXPECT_TRUE(BaseObject::areEqual(copy, &source));
    // The source is a temporary that ends with this statement, so the read below depends on the
    // copy alone.
    auto shallow = adoptRef(BaseNumber(1.5).copy(1));
    EXPECT_DOUBLE_EQ(shallow->doubleValue(), 1.5);
}

TEST(BaseNumber, QuotedPropertyListText)
{
    EXPECT_EQ(text(BaseNumber(2.5)), "2.5");
    // "%.15g" drops trailing zeros, so this text alone does not tell a double from an integer.
    EXPECT_EQ(text(BaseNumber(100.0)), "100");
    // Only 15 significant digits survive: the text rounds to ...346e+17 and does not read back as
    // the same double.
    EXPECT_EQ(text(BaseNumber(123456789012345678.0)), "1.23456789012346e+17");
    EXPECT_EQ(text(BaseNumber(1e-7)), "1e-07");
    EXPECT_EQ(text(BaseNumber(std::numeric_limits<double>::infinity())), "inf");
    EXPECT_EQ(text(BaseNumber(-9223372036854775807ll - 1)), "-9223372036854775808");
    EXPECT_EQ(text(BaseNumber(false)), "false");
    char expected[64];
    for (double v : {0.1, 1.0 / 3.0, 6.02214076e23, -273.15, 1e100, 5e-324}) {
        // snprintf follows the process locale while appendNumberText does not, so the two agree
        // only while the process uses a decimal point.
        std::snprintf(expected, sizeof expected, "%.15g", v);
        EXPECT_EQ(text(BaseNumber(v)), expected);
    }
}

TEST(BaseNumber, TextsInEveryFormat)
{
    BaseAutoreleasePool pool;
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        BaseNumber* number;
        const char* debug;
        const char* json;
        const char* xml;
    };
    // The XML element comes from the kind, not the text: 3.0 is written "3" but stays a "<real>".
    // Only the non-finite doubles have a JSON text that differs from the debug one.
    const Case cases[] = {
        {new (0) BaseNumber(1), "1", "1", "<integer>1</integer>"},
        {new (0) BaseNumber(-5), "-5", "-5", "<integer>-5</integer>"},
        {new (0) BaseNumber(1ll << 40), "1099511627776", "1099511627776", "<integer>1099511627776</integer>"},
        {new (0) BaseNumber(2.5), "2.5", "2.5", "<real>2.5</real>"},
        {new (0) BaseNumber(0.1), "0.1", "0.1", "<real>0.1</real>"},
        {new (0) BaseNumber(1e300), "1e+300", "1e+300", "<real>1e+300</real>"},
        {new (0) BaseNumber(3.0), "3", "3", "<real>3</real>"},
        {new (0) BaseNumber(), "nan", "null", "<real>nan</real>"},
        {new (0) BaseNumber(inf), "inf", "9e9999", "<real>inf</real>"},
        {new (0) BaseNumber(-inf), "-inf", "-9e9999", "<real>-inf</real>"},
        {new (0) BaseNumber(true), "true", "true", "<true />"},
        {new (0) BaseNumber(false), "false", "false", "<false />"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text(*c.number), c.debug);
        // toString returns a string owned by the pool, so the lambda copies the text and releases
        // nothing.
        auto texts = [&](uint32_t formatWord) {
            BaseString* s = c.number->toString(formatWord);
            return std::string(s->bytes(), s->length());
        };
        EXPECT_EQ(texts(BaseFormatDebug), c.debug);
        EXPECT_EQ(texts(BaseFormatJSON), c.json);
        // The compact flag lies outside the three format bits and affects only spacing between
        // items, which a single number lacks.
        EXPECT_EQ(texts(BaseFormatJSON | BaseFormatCompact), c.json);
        EXPECT_EQ(texts(BaseFormatQuotedPropertyList), c.debug);
        EXPECT_EQ(texts(BaseFormatXMLPropertyList), c.xml);
        EXPECT_EQ(texts(BaseFormatRaw), c.debug);
    }
    BaseNumber one(1);
    // The entry count is asked for but does not appear, as a plain value has none. The header
    // "RC=1 " ends in a space and the debug pattern adds " :", which gives the two spaces expected
    // below.
    BaseString* withCount = one.toString(BaseFormatDebug | BaseFormatHeaderRetainCount | BaseFormatHeaderCount);
    EXPECT_EQ(std::string(withCount->bytes(), withCount->length()), "RC=1  :\n1");
}

}  // namespace
