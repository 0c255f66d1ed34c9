#include "qlx/core/BaseNumber.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "qlx/core/BaseString.h"

namespace {
// Truncation toward zero without undefined behaviour: saturated at the
// limits, NaN gives 0.
template <class Integer>
Integer truncateDouble(double value)
{
    if (std::isnan(value))
        return 0;
    constexpr double low = static_cast<double>(std::numeric_limits<Integer>::min());
    // 2^(bits-1) is exactly representable; anything at or above it saturates.
    constexpr double high = -low;
    if (value <= low)
        return std::numeric_limits<Integer>::min();
    if (value >= high)
        return std::numeric_limits<Integer>::max();
    return static_cast<Integer>(value);
}
}  // namespace

BaseNumber::BaseNumber() : BaseObject()
{
    setDouble(std::numeric_limits<double>::quiet_NaN());
}

BaseNumber::BaseNumber(double value) : BaseObject()
{
    setDouble(value);
}

BaseNumber::BaseNumber(long long value) : BaseObject()
{
    value_.i = value;
    kind_ = kindInteger;
}

BaseNumber::BaseNumber(long value) : BaseObject()
{
    value_.i = value;
    kind_ = kindInteger;
}

BaseNumber::BaseNumber(int value) : BaseObject()
{
    setInt(value);
}

BaseNumber::BaseNumber(unsigned int value) : BaseObject()
{
    value_.i = static_cast<int64_t>(static_cast<uint64_t>(value));
    kind_ = kindInteger;
}

BaseNumber::BaseNumber(bool value) : BaseObject()
{
    setBool(value);
}

BaseNumber::BaseNumber(const BaseNumber& other) : BaseObject(other)
{
    setNumber(&other);
}

BaseNumber::~BaseNumber() = default;

void BaseNumber::setDouble(double value)
{
    value_.d = value;
    kind_ = kindDouble;
}

void BaseNumber::setInt(int value)
{
    value_.i = value;
    kind_ = kindInteger;
}

void BaseNumber::setBool(bool value)
{
    std::memset(value_.b, 0, sizeof value_.b);
    value_.b[0] = value ? 1 : 0;
    kind_ = kindBoolean;
}

void BaseNumber::setNumber(const BaseNumber* other)
{
    if (!other || other == this)
        return;
    std::memcpy(&value_, &other->value_, sizeof value_);
    kind_ = other->kind_;
}

uint64_t BaseNumber::bits() const
{
    uint64_t bits;
    std::memcpy(&bits, &value_, sizeof bits);
    return bits;
}

double BaseNumber::doubleValue() const
{
    switch (kind_) {
    case kindInteger: return static_cast<double>(value_.i);
    case kindBoolean: return value_.b[0] ? 1.0 : 0.0;
    default: return value_.d;
    }
}

int BaseNumber::intValue() const
{
    switch (kind_) {
    case kindInteger: return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(value_.i)));
    case kindBoolean: return value_.b[0] ? 1 : 0;
    default: return truncateDouble<int>(value_.d);
    }
}

long long BaseNumber::longLongValue() const
{
    switch (kind_) {
    case kindInteger: return value_.i;
    case kindBoolean: return value_.b[0] ? 1 : 0;
    default: return truncateDouble<long long>(value_.d);
    }
}

bool BaseNumber::boolValue() const
{
    switch (kind_) {
    case kindInteger: return value_.i != 0;
    case kindBoolean: return value_.b[0] != 0;
    default: return value_.d != 0.0;  // NaN is true
    }
}

void BaseNumber::appendNumberText(BaseString* target) const
{
    if (!target)
        return;
    char buffer[64];
    std::to_chars_result result {};
    switch (kind_) {
    case kindInteger:
        result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(value_.i));
        break;
    case kindBoolean:
        target->appendBytes(value_.b[0] ? "true" : "false", -1);
        return;
    default:
        // "%.15g" as printf prints it in the "C" locale.
        result = std::to_chars(buffer, buffer + sizeof buffer, value_.d, std::chars_format::general, 15);
        break;
    }
    target->appendBytes(buffer, static_cast<int>(result.ptr - buffer));
}

BaseNumber* BaseNumber::copy(int) const
{
    return new BaseNumber(*this);
}

bool BaseNumber::isEqual(const BaseObject* other) const
{
    const BaseNumber* number = static_cast<const BaseNumber*>(other);
    if (number->kind_ == kind_) {
        switch (kind_) {
        case kindInteger: return number->value_.i == value_.i;
        case kindBoolean: return (number->value_.b[0] != 0) == (value_.b[0] != 0);
        default: return number->value_.d == value_.d;
        }
    }
    return number->doubleValue() == doubleValue();
}

int BaseNumber::compare(const BaseObject* other) const
{
    if (!hasClassName(other, "BaseNumber"))
        return BaseObject::compare(other);
    const BaseNumber* number = static_cast<const BaseNumber*>(other);
    if (number->kind_ == kind_ && kind_ == kindInteger)
        return value_.i > number->value_.i ? 1 : (value_.i < number->value_.i ? -1 : 0);
    if (number->kind_ == kind_ && kind_ == kindBoolean) {
        int a = value_.b[0] ? 1 : 0;
        int b = number->value_.b[0] ? 1 : 0;
        return a > b ? 1 : (a < b ? -1 : 0);
    }
    double a = doubleValue();
    double b = number->doubleValue();
    if (a > b)
        return 1;
    if (a < b)
        return -1;
    return 0;  // equal, or unordered by a NaN
}

uint32_t BaseNumber::hash() const
{
    uint64_t value = bits();
    return static_cast<uint32_t>(value ^ (value >> 32));
}

const char* BaseNumber::className() const
{
    return "BaseNumber";
}

BaseString* BaseNumber::toString(uint32_t formatWord) const
{
    auto* text = new (0) BaseString();
    uint32_t format = formatWord & BaseFormatMask;
    if (format == BaseFormatJSON && kind_ == kindDouble && !std::isfinite(value_.d)) {
        // JSON has no infinities or NaN: numbers too large for a double, and null.
        text->appendBytes(std::isnan(value_.d) ? "null" : (value_.d > 0 ? "9e9999" : "-9e9999"), -1);
    } else if (format == BaseFormatXMLPropertyList) {
        switch (kind_) {
        case kindBoolean: text->appendBytes(value_.b[0] ? "<true />" : "<false />", -1); break;
        case kindInteger:
            text->appendBytes("<integer>", -1);
            appendNumberText(text);
            text->appendBytes("</integer>", -1);
            break;
        default:
            text->appendBytes("<real>", -1);
            appendNumberText(text);
            text->appendBytes("</real>", -1);
            break;
        }
    } else {
        appendNumberText(text);
    }
    return describeHeader(this, formatWord, text, -1, nullptr);
}
