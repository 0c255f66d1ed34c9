// The JSON reader: JSON text to base values. Objects become BaseDictionary,
// arrays BaseArray, strings BaseString, every number a double BaseNumber,
// true and false boolean BaseNumbers, null the BaseNull instance.
//
// It is lenient: numbers are whatever the C library's string-to-double
// conversion accepts ("+3", "007", ".5", "0x10", "inf", "nan"), one trailing
// comma directly before "]" or "}" is accepted, the literals are matched as
// prefixes ("nullx" reads as null), raw control bytes inside strings are kept,
// and text after the first value is ignored. Each "\u" escape is encoded on
// its own (a surrogate pair gives two three-byte sequences); "\U" takes eight
// hexadecimal digits. Any error, and nesting deeper than 512 levels, gives
// null; there is no message.
#pragma once

#include "qlx/core/BaseRef.h"
#include "qlx/formats/TextParser.h"

class BaseArray;
class BaseBuffer;
class BaseDictionary;
class BaseString;

// The root value read from the start of the text, owned by the current pool;
// null when no value could be read.
BaseObject* parseJson(const BaseString* text);
// The same over a copy of the buffer's bytes.
BaseObject* parseJsonBuffer(const BaseBuffer* buffer);

class JSONParser : public TextParser {
public:
    explicit JSONParser(const BaseString* text) : TextParser(text) {}

    // One value from the position, or null with the position where it was.
    BaseRef<BaseObject> parseValue();

private:
    BaseRef<BaseDictionary> parseObject();
    BaseRef<BaseArray> parseArray();
    BaseRef<BaseString> parseString();
    BaseRef<BaseNumber> parseNumber();
    // After an item and the white space behind it: true at the closing mark
    // (consumed), also when a comma comes directly before it; false after a
    // comma with more items to come. `failed` is set for anything else.
    bool atClosingMark(char close, bool& failed);
};
