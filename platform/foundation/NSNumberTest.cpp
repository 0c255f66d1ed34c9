#include "platform/foundation/NSNumber.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/foundation/NSString.h"

namespace {

struct ValueCase {
    const char* label;
    Ref<NSNumber> number;
    NSNumber::Kind kind;
    double doubleValue;
    long long longLongValue;
    bool boolValue;
    const char* description;
};

TEST(NSNumberTest, ReadsEveryKindAsEachType)
{
    constexpr long long max = std::numeric_limits<long long>::max();
    constexpr long long min = std::numeric_limits<long long>::min();
    const ValueCase cases[] = {
        {"double", NSNumber::numberWithDouble(-2.75), NSNumber::Kind::Double, -2.75, -2, true, "-2.75"},
        {"zero double", NSNumber::numberWithDouble(0.0), NSNumber::Kind::Double, 0, 0, false, "0"},
        {"fraction", NSNumber::numberWithDouble(0.25), NSNumber::Kind::Double, 0.25, 0, true, "0.25"},
        {"integer", NSNumber::numberWithLongLong(42), NSNumber::Kind::Integer, 42, 42, true, "42"},
        {"true", NSNumber::numberWithBool(true), NSNumber::Kind::Bool, 1, 1, true, "1"},
        {"false", NSNumber::numberWithBool(false), NSNumber::Kind::Bool, 0, 0, false, "0"},
        {"huge double", NSNumber::numberWithDouble(1e300), NSNumber::Kind::Double, 1e300, max, true, "1e+300"},
        {"huge negative", NSNumber::numberWithDouble(-1e300), NSNumber::Kind::Double, -1e300, min, true, "-1e+300"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.number->kind(), c.kind) << c.label;
        EXPECT_EQ(c.number->doubleValue(), c.doubleValue) << c.label;
        EXPECT_EQ(c.number->longLongValue(), c.longLongValue) << c.label;
        EXPECT_EQ(c.number->boolValue(), c.boolValue) << c.label;
        EXPECT_EQ(c.number->description(), c.description) << c.label;
    }
    auto nan = NSNumber::numberWithDouble(std::nan(""));
    EXPECT_EQ(nan->longLongValue(), 0);
}

struct EqualityCase {
    const char* label;
    Ref<NSNumber> a;
    Ref<NSNumber> b;
    bool equal;
};

TEST(NSNumberTest, ComparesByValueAcrossKinds)
{
    const EqualityCase cases[] = {
        {"integer and double", NSNumber::numberWithLongLong(1), NSNumber::numberWithDouble(1.0), true},
        {"bool and integer", NSNumber::numberWithBool(true), NSNumber::numberWithLongLong(1), true},
        {"bool and double", NSNumber::numberWithBool(false), NSNumber::numberWithDouble(0.0), true},
        {"negative zero", NSNumber::numberWithDouble(-0.0), NSNumber::numberWithLongLong(0), true},
        {"fraction and integer", NSNumber::numberWithDouble(1.5), NSNumber::numberWithLongLong(1), false},
        {"doubles", NSNumber::numberWithDouble(0.1), NSNumber::numberWithDouble(0.1), true},
        {"different doubles", NSNumber::numberWithDouble(0.1), NSNumber::numberWithDouble(0.2), false},
        // 2^53 + 1 has no double; the nearest double is 2^53.
        {"integer beyond doubles", NSNumber::numberWithLongLong(9007199254740993LL),
         NSNumber::numberWithDouble(9007199254740992.0), false},
        {"double beyond integers", NSNumber::numberWithDouble(1e19),
         NSNumber::numberWithLongLong(std::numeric_limits<long long>::max()), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a->isEqual(c.b.get()), c.equal) << c.label;
        EXPECT_EQ(c.b->isEqual(c.a.get()), c.equal) << c.label;
        if (c.equal) {
            EXPECT_EQ(c.a->hash(), c.b->hash()) << c.label;
        }
    }
    EXPECT_FALSE(NSNumber::numberWithLongLong(1)->isEqual(NSString::stringWithUTF8String("1").get()));
}

TEST(NSNumberTest, SharesSmallValuesWithoutChangingThem)
{
    // Shared or not, a number holds the value and kind it was made with.
    const EqualityCase cases[] = {
        {"shared integers", NSNumber::numberWithLongLong(3), NSNumber::numberWithLongLong(3), true},
        {"lowest shared", NSNumber::numberWithLongLong(-1), NSNumber::numberWithLongLong(-1), true},
        {"highest shared", NSNumber::numberWithLongLong(255), NSNumber::numberWithLongLong(255), true},
        {"zero", NSNumber::numberWithDouble(0.0), NSNumber::numberWithDouble(0.0), true},
        {"yes", NSNumber::numberWithBool(true), NSNumber::numberWithBool(true), true},
        {"no", NSNumber::numberWithBool(false), NSNumber::numberWithBool(false), true},
        {"below the shared", NSNumber::numberWithLongLong(-2), NSNumber::numberWithLongLong(-2), false},
        {"above the shared", NSNumber::numberWithLongLong(256), NSNumber::numberWithLongLong(256), false},
        {"negative zero", NSNumber::numberWithDouble(-0.0), NSNumber::numberWithDouble(-0.0), false},
        {"whole double", NSNumber::numberWithDouble(1.0), NSNumber::numberWithDouble(1.0), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a.get() == c.b.get(), c.equal) << c.label;
        EXPECT_TRUE(c.a->isEqual(c.b.get())) << c.label;
    }
    // A shared number never stands for one of another kind or sign.
    EXPECT_NE(NSNumber::numberWithLongLong(1).get(), NSNumber::numberWithBool(true).get());
    EXPECT_NE(NSNumber::numberWithLongLong(0).get(), NSNumber::numberWithDouble(0.0).get());
    EXPECT_EQ(NSNumber::numberWithLongLong(0)->kind(), NSNumber::Kind::Integer);
    EXPECT_EQ(NSNumber::numberWithBool(false)->kind(), NSNumber::Kind::Bool);
    EXPECT_EQ(NSNumber::numberWithDouble(0.0)->kind(), NSNumber::Kind::Double);
    EXPECT_TRUE(std::signbit(NSNumber::numberWithDouble(-0.0)->doubleValue()));
    EXPECT_FALSE(std::signbit(NSNumber::numberWithDouble(0.0)->doubleValue()));
    EXPECT_EQ(NSNumber::numberWithLongLong(-1)->longLongValue(), -1);
    EXPECT_EQ(NSNumber::numberWithLongLong(255)->longLongValue(), 255);
    EXPECT_EQ(NSNumber::numberWithLongLong(-2)->longLongValue(), -2);
    EXPECT_EQ(NSNumber::numberWithLongLong(256)->longLongValue(), 256);
    EXPECT_EQ(NSNumber::numberWithBool(true)->description(), "1");
}

}  // namespace
