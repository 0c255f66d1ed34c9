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

}  // namespace
