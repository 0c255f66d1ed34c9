#include "qlx/formats/TextParser.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <system_error>

#include "qlx/core/BaseCLocale.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"

TextParser::TextParser(const BaseString* text)
    : bytes_(text ? text->bytes() : ""), length_(text ? text->length() : 0), text_(retain(text))
{
}

TextParser::~TextParser()
{
    release(text_);
}

void TextParser::fail(uint32_t offset, const char* message)
{
    if (failureMessage_ && offset <= failureOffset_)
        return;
    failureMessage_ = message;
    failureOffset_ = offset < length_ ? offset : length_;
}

ParseError TextParser::failure() const
{
    if (!failureMessage_)
        return {};
    ParseError error{.line = 1, .column = 1, .message = failureMessage_};
    for (uint32_t i = 0; i < failureOffset_; ++i) {
        if (bytes_[i] == '\n') {
            ++error.line;
            error.column = 1;
        } else {
            ++error.column;
        }
    }
    return error;
}

bool TextParser::skipText(std::string_view text)
{
    if (!rest().starts_with(text))
        return false;
    position_ += static_cast<uint32_t>(text.size());
    return true;
}

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A decimal number of at most 19 digits whose digits, read as an integer,
// are below 2^53 and whose decimal exponent lies within ±22: both the integer
// and the power of ten are exact doubles, so one multiplication or division
// gives the correctly rounded value, the same as any exact conversion.
// False for anything else. `end` is where the number stops, as the C
// library's conversion would stop.
bool readShortDecimal(const char* start, const char* limit, double& value, const char*& end)
{
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* p = start;
    bool negative = p < limit && *p == '-';
    p += negative;
    if (p + 1 < limit && p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
        return false;  // hexadecimal
    uint64_t mantissa = 0;
    int digits = 0;
    int exponent = 0;
    for (; p < limit && isDigit(*p); ++p, ++digits)
        mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
    if (digits == 0)
        return false;
    if (p < limit && *p == '.') {
        ++p;
        for (; p < limit && isDigit(*p); ++p, ++digits, --exponent)
            mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
    }
    if (p < limit && (*p == 'e' || *p == 'E')) {
        // Taken only with at least one digit after the optional sign.
        const char* q = p + 1;
        bool negativeExponent = q < limit && *q == '-';
        q += (q < limit && (*q == '-' || *q == '+'));
        if (q < limit && isDigit(*q)) {
            int written = 0;
            for (; q < limit && isDigit(*q); ++q) {
                if (written > 1000)
                    return false;
                written = written * 10 + (*q - '0');
            }
            exponent += negativeExponent ? -written : written;
            p = q;
        }
    }
    if (digits > 19 || mantissa > (uint64_t {1} << 53) || exponent < -22 || exponent > 22)
        return false;
    double magnitude = static_cast<double>(mantissa);
    magnitude = exponent < 0 ? magnitude / kPowers[-exponent] : magnitude * kPowers[exponent];
    value = negative ? -magnitude : magnitude;
    end = p;
    return true;
}

}  // namespace

BaseNumber* TextParser::readNumber()
{
    if (atEnd())
        return nullptr;
    const char* start = bytes_ + position_;
    const char* end = bytes_ + length_;
    // A plain decimal number ("-", a digit, not "0x") is read without the C
    // library's locale machinery; the conversion gives the same double. Any
    // other text, and a number beyond the double range, goes to strtod.
    double value;
    const char* stop;
    if (readShortDecimal(start, end, value, stop)) {
        position_ += static_cast<uint32_t>(stop - start);
        return new BaseNumber(value);
    }
    const char* digits = start + (*start == '-');
    if (digits < end && *digits >= '0' && *digits <= '9' &&
        !(*digits == '0' && digits + 1 < end && (digits[1] == 'x' || digits[1] == 'X'))) {
        auto [converted, error] = std::from_chars(start, end, value);
        if (error == std::errc()) {
            position_ += static_cast<uint32_t>(converted - start);
            return new BaseNumber(value);
        }
    }
    // The text always ends with a NUL, so the conversion stops within it.
    char* converted = nullptr;
    value = strtod_l(start, &converted, baseCLocale());
    if (converted == start)
        return nullptr;
    position_ += static_cast<uint32_t>(converted - start);
    return new BaseNumber(value);
}
