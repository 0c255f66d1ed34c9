#include "qlx/formats/TextParser.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

// How many of the 8 bytes at `p` are leading decimal digits, and in `value`
// those digits read as a number. A byte is a digit when its high nibble is
// 3 and its low nibble at most 9; both tests stay within each byte.
uint32_t readDigitWord(const char* p, uint64_t& value)
{
    constexpr uint64_t kHighNibbles = 0xf0f0f0f0f0f0f0f0ull;
    constexpr uint64_t kLowNibbles = 0x0f0f0f0f0f0f0f0full;
    uint64_t word;
    std::memcpy(&word, p, 8);
    uint64_t notDigit = ((word & kHighNibbles) ^ 0x3030303030303030ull) |
                        (((word & kLowNibbles) + 0x0606060606060606ull) & kHighNibbles);
    uint32_t count = notDigit ? static_cast<uint32_t>(__builtin_ctzll(notDigit)) / 8 : 8;
    if (count == 0)
        return 0;
    // The first byte is the most significant digit: move the digits to the
    // top of the word, so that the bytes below read as leading zeros, then
    // combine pairs, pairs of pairs and the two halves.
    uint64_t digits = (word & kLowNibbles) << (8 * (8 - count));
    digits = digits * 10 + (digits >> 8);
    digits = ((digits & 0x000000ff000000ffull) * (100 + (1000000ull << 32)) +
              ((digits >> 16) & 0x000000ff000000ffull) * (1 + (10000ull << 32))) >> 32;
    value = digits;
    return count;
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
    // Eight bytes at a time while eight are left; a mantissa of more than
    // 19 digits is refused below, whatever it wrapped to.
    auto readDigits = [&](int& count) {
        static constexpr uint64_t kTens[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
        for (;;) {
            if (limit - p >= 8) {
                uint64_t value = 0;
                uint32_t taken = readDigitWord(p, value);
                mantissa = mantissa * kTens[taken] + value;
                p += taken;
                count += static_cast<int>(taken);
                if (taken < 8)
                    return;
            } else {
                if (p >= limit || !isDigit(*p))
                    return;
                mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
                ++p;
                ++count;
            }
        }
    };
    readDigits(digits);
    if (digits == 0)
        return false;
    if (p < limit && *p == '.') {
        ++p;
        int fraction = 0;
        readDigits(fraction);
        digits += fraction;
        exponent -= fraction;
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
