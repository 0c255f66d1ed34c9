// The property-list reader: the text of an XML property list to base values.
// dict becomes BaseDictionary, array BaseArray, string and key BaseString,
// integer and real a double BaseNumber, true and false boolean BaseNumbers,
// data a BaseBuffer holding the element's text unchanged.
//
// The text must begin with "<?xml"; the tags before the first one whose text
// begins with "plist" are passed over, and everything after the root value is
// ignored. Empty elements may be written "<dict/>" or "<dict />". The text of
// string and key elements decodes the predefined entities (&amp; &lt; &gt;
// &quot; &apos;) and character references (&#NN; and &#xNN;, as UTF-8);
// every other byte, backslashes included, stands for itself. Any error (an
// unknown element such as date, a malformed reference, nesting deeper than
// 512 levels) gives null, and fills the ParseError the caller may pass: the
// place of the fault and what was expected there.
#pragma once

#include "qlx/core/BaseRef.h"
#include "qlx/formats/ParseError.h"
#include "qlx/formats/TextParser.h"

class BaseArray;
class BaseBuffer;
class BaseDictionary;
class BaseString;

// The root value of the document, owned by the current pool; null when no
// value could be read, with `error` (when given) filled.
BaseObject* parsePropertyList(const BaseString* text, ParseError* error = nullptr);
// The same over a copy of the buffer's bytes.
BaseObject* parsePropertyListBuffer(const BaseBuffer* buffer, ParseError* error = nullptr);

class PropertyListParser : public TextParser {
public:
    explicit PropertyListParser(const BaseString* text) : TextParser(text) {}

    // The document header, then the root value; null when either fails.
    BaseRef<BaseObject> parseDocument();
    // One value from the position, or null with the position where it was
    // (and the failure noted).
    BaseRef<BaseObject> parseValue();

private:
    // Skips white space and reads the text of the next tag (up to ">");
    // false at the end of the text.
    [[nodiscard]] bool readTag(std::string_view& tag);
    // "<name/>", also with white space before "/>".
    [[nodiscard]] bool skipEmptyElement(std::string_view name);
    BaseRef<BaseDictionary> parseDictionary();
    BaseRef<BaseString> parseKey();
    BaseRef<BaseArray> parseArray();
    BaseRef<BaseString> parseString();
    BaseRef<BaseNumber> parseNumber();
    BaseRef<BaseBuffer> parseData();
    // The decoded text from the position up to the closing tag, which is
    // consumed; null (position unchanged) without a closing tag (noted as
    // `unclosed`) or with a malformed reference.
    BaseRef<BaseString> parseText(std::string_view closingTag, const char* unclosed);
};
