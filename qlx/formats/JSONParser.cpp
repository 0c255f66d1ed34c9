#include "qlx/formats/JSONParser.h"

#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNull.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/io/BaseBuffer.h"

namespace {

// The value of up to `digits` hexadecimal digits, stopping at the first
// character that is not one.
uint32_t hexadecimalValue(std::string_view text, uint32_t digits)
{
    uint32_t value = 0;
    for (uint32_t i = 0; i < digits; ++i) {
        char c = text[i];
        uint32_t digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<uint32_t>(c - 'A' + 10);
        else
            break;
        value = value << 4 | digit;
    }
    return value;
}

}  // namespace

BaseObject* parseJson(const BaseString* text)
{
    JSONParser parser(text);
    return BaseObject::autorelease(parser.parseValue().take());
}

BaseObject* parseJsonBuffer(const BaseBuffer* buffer)
{
    BaseString text(buffer);
    return parseJson(&text);
}

BaseRef<BaseObject> JSONParser::parseValue()
{
    if (atEnd())
        return nullptr;
    skipWhiteSpace();
    if (skipText("true"))
        return adoptRef<BaseObject>(new BaseNumber(true));
    if (skipText("false"))
        return adoptRef<BaseObject>(new BaseNumber(false));
    if (skipText("null"))
        return retainRef<BaseObject>(BaseNull::null());
    if (auto object = parseObject())
        return retainRef<BaseObject>(object);
    if (auto array = parseArray())
        return retainRef<BaseObject>(array);
    if (auto string = parseString())
        return retainRef<BaseObject>(string);
    return retainRef<BaseObject>(parseNumber().get());
}

bool JSONParser::atClosingMark(char close, bool& failed)
{
    failed = false;
    if (skipText(std::string_view(&close, 1)))
        return true;
    if (!skipText(",")) {
        failed = true;
        return false;
    }
    if (atEnd()) {
        failed = true;
        return false;
    }
    // One trailing comma, directly before the closing mark.
    return skipText(std::string_view(&close, 1));
}

BaseRef<BaseDictionary> JSONParser::parseObject()
{
    uint32_t start = position_;
    skipWhiteSpace();
    Nesting level(*this);
    if (!level.entered() || !skipText("{"))
        return (position_ = start, nullptr);
    auto dictionary = adoptRef(new BaseDictionary());
    skipWhiteSpace();
    if (skipText("}"))
        return dictionary;
    for (;;) {
        auto key = parseString();
        if (!key)
            break;
        skipWhiteSpace();
        if (!skipText(":"))
            break;
        auto value = parseValue();
        if (!value)
            break;
        dictionary->setObjectForKey(value, key);
        skipWhiteSpace();
        bool failed;
        if (atClosingMark('}', failed))
            return dictionary;
        if (failed)
            break;
    }
    position_ = start;
    return nullptr;
}

BaseRef<BaseArray> JSONParser::parseArray()
{
    uint32_t start = position_;
    skipWhiteSpace();
    Nesting level(*this);
    if (!level.entered() || !skipText("["))
        return (position_ = start, nullptr);
    auto array = adoptRef(new BaseArray());
    skipWhiteSpace();
    if (skipText("]"))
        return array;
    for (;;) {
        auto value = parseValue();
        if (!value)
            break;
        array->addObject(value);
        skipWhiteSpace();
        bool failed;
        if (atClosingMark(']', failed))
            return array;
        if (failed)
            break;
    }
    position_ = start;
    return nullptr;
}

BaseRef<BaseString> JSONParser::parseString()
{
    uint32_t start = position_;
    skipWhiteSpace();
    if (!skipText("\""))
        return (position_ = start, nullptr);
    auto string = adoptRef(new BaseString());
    while (!atEnd()) {
        // The bytes up to the next quote or backslash go in unchanged.
        uint32_t plain = position_;
        while (!atEnd() && bytes_[position_] != '"' && bytes_[position_] != '\\')
            ++position_;
        string->appendBytes(bytes_ + plain, static_cast<int>(position_ - plain));
        if (atEnd())
            break;
        if (bytes_[position_++] == '"')
            return string;
        if (atEnd())
            break;
        char escape = bytes_[position_++];
        char replacement = 0;
        switch (escape) {
        case '"': replacement = '"'; break;
        case '\\': replacement = '\\'; break;
        case '/': replacement = '/'; break;
        case 'b': replacement = '\b'; break;
        case 'f': replacement = '\f'; break;
        case 'n': replacement = '\n'; break;
        case 'r': replacement = '\r'; break;
        case 't': replacement = '\t'; break;
        case 'u':
        case 'U': {
            uint32_t digits = escape == 'u' ? 4 : 8;
            if (rest().size() < digits) {
                position_ = start;
                return nullptr;
            }
            string->appendCharacter(hexadecimalValue(rest(), digits));
            position_ += digits;
            continue;
        }
        default: position_ = start; return nullptr;
        }
        string->appendBytes(&replacement, 1);
    }
    position_ = start;
    return nullptr;
}

BaseRef<BaseNumber> JSONParser::parseNumber()
{
    uint32_t start = position_;
    skipWhiteSpace();
    auto number = adoptRef(readNumber());
    if (!number)
        position_ = start;
    return number;
}
