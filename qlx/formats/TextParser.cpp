#include "qlx/formats/TextParser.h"

#include <cstdlib>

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

void TextParser::skipWhiteSpace()
{
    while (!atEnd() && isWhiteSpace(bytes_[position_]))
        ++position_;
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
    // The text always ends with a NUL, so the conversion stops within it.
    const char* start = bytes_ + position_;
    char* end = nullptr;
    double value = strtod_l(start, &end, baseCLocale());
    if (end == start)
        return nullptr;
    position_ += static_cast<uint32_t>(end - start);
    return new BaseNumber(value);
}
