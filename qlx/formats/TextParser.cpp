#include "qlx/formats/TextParser.h"

#include <charconv>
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

bool TextParser::skipText(std::string_view text)
{
    if (!rest().starts_with(text))
        return false;
    position_ += static_cast<uint32_t>(text.size());
    return true;
}

BaseNumber* TextParser::readNumber()
{
    if (atEnd())
        return nullptr;
    const char* start = bytes_ + position_;
    const char* end = bytes_ + length_;
    // A plain decimal number ("-", a digit, not "0x") is read without the C
    // library's locale machinery; the conversion gives the same double. Any
    // other text, and a number beyond the double range, goes to strtod.
    const char* digits = start + (*start == '-');
    if (digits < end && *digits >= '0' && *digits <= '9' &&
        !(*digits == '0' && digits + 1 < end && (digits[1] == 'x' || digits[1] == 'X'))) {
        double value;
        auto [stop, error] = std::from_chars(start, end, value);
        if (error == std::errc()) {
            position_ += static_cast<uint32_t>(stop - start);
            return new BaseNumber(value);
        }
    }
    // The text always ends with a NUL, so the conversion stops within it.
    char* stop = nullptr;
    double value = strtod_l(start, &stop, baseCLocale());
    if (stop == start)
        return nullptr;
    position_ += static_cast<uint32_t>(stop - start);
    return new BaseNumber(value);
}
