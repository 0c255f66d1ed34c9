/*
 * Holds one number as an integer, a double or a boolean in eight shared bytes, with a kind that
 * says how to read them. The setters write value and kind together, and the readers switch on the
 * kind to convert. Texts come from numberText, which the description code wraps for each output
 * format and appendNumberText adds to a string; they do not depend on the process locale.
 */
#include "qlx/core/BaseNumber.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

#include "qlx/core/BaseString.h"
#include "qlx/core/BaseTextWriter.h"

namespace {
// Truncation toward zero without undefined behaviour: saturated at the
// limits, NaN gives 0.
template <class Integer>
Integer truncateDouble(double value)
{
    // NaN has to be caught first: it fails both range checks below, and casting it to an integer
    // is undefined.
    if (std::isnan(value))
        return 0;
    constexpr double low = static_cast<double>(std::numeric_limits<Integer>::min());
    // 2^(bits-1) is exactly representable; anything at or above it saturates.
    constexpr double high = -low;
    if (value <= low)
        return std::numeric_limits<Integer>::min();
    if (value >= high)
        return std::numeric_limits<Integer>::max();
    // Strictly between the limits the cast is defined and drops the fraction: as int, 2147483647.5
    // gives 2147483647 and -3.9 gives -3.
    return static_cast<Integer>(value);
}

// "%.15g" as printf prints it in the "C" locale. For a normal value whose
// shortest digits that read back as it number at most 15, those digits are
// the 15-digit rounding too (the value lies within half a unit of its last
// binary place, well inside half a unit of the 15th digit); they are much
// quicker to find than a precise 15-digit conversion, used otherwise.
size_t formatGeneral15(double value, char* buffer, size_t size)
{
    double magnitude = std::fabs(value);
    // Zero, subnormals, infinities and NaN go to the general conversion at the end. Subnormals
    // carry fewer significant bits, so the argument above does not hold for them.
    if (magnitude >= std::numeric_limits<double>::min() && magnitude <= std::numeric_limits<double>::max()) {
        char shortest[32];
        char* end = std::to_chars(shortest, shortest + sizeof shortest, value, std::chars_format::scientific).ptr;
        // "-d.ddde-XX"
        const char* p = shortest + (shortest[0] == '-');
        char digits[24];
        // Collects the digits without the point: 1234.5 is 1.2345e+03, which gives 12345 with
        // count 5 and exponent 3.
        size_t count = 0;
        digits[count++] = *p++;
        if (*p == '.') {
            for (++p; *p != 'e'; ++p)
                digits[count++] = *p;
        }
        int exponent = 0;
        // from_chars takes a minus sign but not a plus, so a plus is stepped over.
        std::from_chars(p + (p[1] == '+' ? 2 : 1), end, exponent);
        // A sum such as 0.1 + 0.2 needs 17 digits and falls through to the 15-digit rounding,
        // which gives 0.3.
        if (count <= 15) {
            // The %g rule for 15 digits: 1e14 is written out in full, 1e15 becomes 1e+15, 0.0001
            // stays as it is and 0.00001 becomes 1e-05.
            if (exponent < -4 || exponent >= 15) {
                // The shortest scientific text is printf's: trailing zeros
                // dropped, at least two exponent digits.
                std::memcpy(buffer, shortest, static_cast<size_t>(end - shortest));
                return static_cast<size_t>(end - shortest);
            }
            char* out = buffer;
            if (shortest[0] == '-')
                *out++ = '-';
            if (exponent >= 0) {
                // Digits 12345 with exponent 3 have four integer digits and give 1234.5; 1000 has
                // the single digit 1, is padded with zeros and gets no point.
                size_t integerDigits = static_cast<size_t>(exponent) + 1;
                for (size_t i = 0; i < integerDigits; ++i)
                    *out++ = i < count ? digits[i] : '0';
                if (count > integerDigits) {
                    *out++ = '.';
                    for (size_t i = integerDigits; i < count; ++i)
                        *out++ = digits[i];
                }
            } else {
                *out++ = '0';
                *out++ = '.';
                // One zero fewer than the size of the exponent: 2.5e-04 writes three and gives
                // 0.00025.
                for (int i = -1; i > exponent; --i)
                    *out++ = '0';
                for (size_t i = 0; i < count; ++i)
                    *out++ = digits[i];
            }
            return static_cast<size_t>(out - buffer);
        }
    }
    return static_cast<size_t>(std::to_chars(buffer, buffer + size, value, std::chars_format::general, 15).ptr - buffer);
}
}  // namespace

BaseNumber::BaseNumber() : BaseObject()
{
    // Without a value the number is a NaN, which reads as 0 through intValue and as true through
    // boolValue.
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
    // Widened without a sign, so 4294967295 stays that value and does not become -1.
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
    // Clears the other bytes too, since bits() and the hash read them; leftovers of an earlier
    // double would make two true values hash differently.
    std::memset(value_.b, 0, sizeof value_.b);
    value_.b[0] = value ? 1 : 0;
    kind_ = kindBoolean;
}

void BaseNumber::setNumber(const BaseNumber* other)
{
    // Null leaves the number as it was.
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
    // Integers beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
    case kindInteger: return static_cast<double>(value_.i);
    case kindBoolean: return value_.b[0] ? 1.0 : 0.0;
    default: return value_.d;
    }
}

int BaseNumber::intValue() const
{
    switch (kind_) {
    // Keeps the low 32 bits, so integer 4294967298 gives 2, while the same value held as a double
    // saturates at 2147483647.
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

// Writes no terminating zero, so the returned length is the only mark of the end. The buffer must
// have room for the longest text; the callers here use kNumberTextSize.
size_t BaseNumber::numberText(char* buffer, size_t size) const
{
    switch (kind_) {
    case kindInteger:
        return static_cast<size_t>(std::to_chars(buffer, buffer + size, static_cast<long long>(value_.i)).ptr - buffer);
    case kindBoolean: {
        std::string_view text = value_.b[0] ? "true" : "false";
        std::memcpy(buffer, text.data(), text.size());
        return text.size();
    }
    default: return formatGeneral15(value_.d, buffer, size);
    }
}

void BaseNumber::appendNumberText(BaseString* target) const
{
    if (!target)
        return;
    char buffer[kNumberTextSize];
    target->appendBytes(buffer, static_cast<int>(numberText(buffer, sizeof buffer)));
}

BaseNumber* BaseNumber::copy(int) const
{
    return new BaseNumber(*this);
}

bool BaseNumber::isEqual(const BaseObject* other) const
{
    const BaseNumber* number = static_cast<const BaseNumber*>(other);
    // Within one kind, integers are compared as 64-bit values, so neighbours above 2^53 stay
    // distinct; as doubles they could look equal.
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
    // Unlike isEqual, this checks the class before the cast and leaves other objects to the base
    // ordering.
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
    // Doubles and mixed kinds meet here: integer 2 comes before 2.5, and true ties with 1.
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
    // Folds the upper half onto the lower so that both take part: integer 5 gives 5, and -1 gives
    // 0 because its halves cancel.
    return static_cast<uint32_t>(value ^ (value >> 32));
}

const char* BaseNumber::className() const
{
    return "BaseNumber";
}

BaseString* BaseNumber::toString(uint32_t formatWord) const
{
    return BaseTextWriter::describe(this, formatWord);
}

void BaseNumber::appendDescription(BaseTextWriter& writer) const
{
    writer.appendHeader(this, -1, nullptr);
    uint32_t format = writer.format();
    if (format == BaseFormatJSON && kind_ == kindDouble && !std::isfinite(value_.d)) {
        // JSON has no infinities or NaN: numbers too large for a double, and null.
        writer.append(std::isnan(value_.d) ? "null" : (value_.d > 0 ? "9e9999" : "-9e9999"));
    } else if (format == BaseFormatXMLPropertyList) {
        char buffer[kNumberTextSize];
        std::string_view text(buffer, numberText(buffer, sizeof buffer));
        // Booleans do not use the prepared text; they are written as empty elements.
        switch (kind_) {
        case kindBoolean: writer.append(value_.b[0] ? "<true />" : "<false />"); break;
        case kindInteger:
            writer.append("<integer>");
            writer.append(text);
            writer.append("</integer>");
            break;
        default:
            writer.append("<real>");
            writer.append(text);
            writer.append("</real>");
            break;
        }
    } else {
        // Straight into the output.
        char* target = writer.room(kNumberTextSize);
        // The end pointer passed on lies just past the last character, two after target for 42.
        writer.commit(target + numberText(target, kNumberTextSize));
    }
}
