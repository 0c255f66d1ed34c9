#include "platform/foundation/NSNumber.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <limits>

namespace {

// 2^63: the first double above the range of long long.
constexpr double kIntegerLimit = 9223372036854775808.0;

// The integer a double holds exactly, when it holds one in the range of long long.
bool exactInteger(double value, long long& integer)
{
    if (!(value >= -kIntegerLimit && value < kIntegerLimit) || std::trunc(value) != value)
        return false;
    integer = static_cast<long long>(value);
    return true;
}

// Whole numbers shared by numberWithLongLong (landing counts, flags, small
// counts read for every row of a table).
constexpr long long kSharedFrom = -1;
constexpr long long kSharedTo = 255;

}  // namespace

NSNumber::NSNumber(Kind kind, double doubleValue, long long integerValue)
    : kind_(kind), double_(doubleValue), integer_(integerValue)
{
}

// Numbers are immutable, so the common small values are made once and
// shared: a heap block each would otherwise be made and freed for every row
// of a table. They are kept for the life of the process.
Ref<NSNumber> NSNumber::numberWithDouble(double value)
{
    if (value == 0 && !std::signbit(value)) {
        static NSNumber* const zero = keptForever(new NSNumber(Kind::Double, 0, 0));
        return Ref<NSNumber>(zero);
    }
    return Ref<NSNumber>::adopt(new NSNumber(Kind::Double, value, 0));
}

Ref<NSNumber> NSNumber::numberWithLongLong(long long value)
{
    if (value < kSharedFrom || value > kSharedTo)
        return Ref<NSNumber>::adopt(new NSNumber(Kind::Integer, 0, value));
    static NSNumber* const* const shared = [] {
        auto** numbers = new NSNumber*[kSharedTo - kSharedFrom + 1];
        for (long long v = kSharedFrom; v <= kSharedTo; ++v)
            numbers[v - kSharedFrom] = keptForever(new NSNumber(Kind::Integer, 0, v));
        return numbers;
    }();
    return Ref<NSNumber>(shared[value - kSharedFrom]);
}

Ref<NSNumber> NSNumber::numberWithBool(bool value)
{
    static NSNumber* const yes = keptForever(new NSNumber(Kind::Bool, 0, 1));
    static NSNumber* const no = keptForever(new NSNumber(Kind::Bool, 0, 0));
    return Ref<NSNumber>(value ? yes : no);
}

double NSNumber::doubleValue() const noexcept
{
    return kind_ == Kind::Double ? double_ : static_cast<double>(integer_);
}

long long NSNumber::longLongValue() const noexcept
{
    if (kind_ != Kind::Double)
        return integer_;
    if (std::isnan(double_))
        return 0;
    if (double_ >= kIntegerLimit)
        return std::numeric_limits<long long>::max();
    if (double_ < -kIntegerLimit)
        return std::numeric_limits<long long>::min();
    return static_cast<long long>(double_);
}

bool NSNumber::boolValue() const noexcept
{
    return kind_ == Kind::Double ? double_ != 0 : integer_ != 0;
}

bool NSNumber::isEqual(const NSObject* other) const
{
    const auto* number = dynamic_cast<const NSNumber*>(other);
    if (!number)
        return false;
    if (kind_ != Kind::Double && number->kind_ != Kind::Double)
        return integer_ == number->integer_;
    if (kind_ == Kind::Double && number->kind_ == Kind::Double)
        return double_ == number->double_;
    // One integer, one double: equal only when the double holds that integer exactly.
    const NSNumber& floating = kind_ == Kind::Double ? *this : *number;
    const NSNumber& integral = kind_ == Kind::Double ? *number : *this;
    long long value;
    return exactInteger(floating.double_, value) && value == integral.integer_;
}

std::size_t NSNumber::hash() const
{
    long long value = integer_;
    if (kind_ == Kind::Double && !exactInteger(double_, value))
        return std::hash<double>{}(double_);
    return std::hash<long long>{}(value);
}

std::string NSNumber::description() const
{
    char text[32];
    auto result = kind_ == Kind::Double ? std::to_chars(text, text + sizeof text, double_)
                                        : std::to_chars(text, text + sizeof text, integer_);
    return std::string(text, result.ptr);
}
