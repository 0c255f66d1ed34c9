/*
 * Reads an XML property list into BaseObject values by recursive descent over the text, building
 * no tree of the XML in between. parsePropertyList runs a PropertyListParser whose parseDocument
 * passes over the tags up to the plist element; parseValue then tries the kinds of value in turn,
 * and dictionaries and arrays call it again for their contents. The methods share position_, the
 * offset of the next unread byte: a reader of one kind that finds no match puts it back and
 * returns null, so the next kind starts at the same place. Failures are noted through fail along
 * the way, and the note is passed on only when the whole document gives no value.
 */
#include "qlx/formats/PropertyListParser.h"

#include <algorithm>

#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/io/BaseBuffer.h"

namespace {

const char* const kTooDeep = "nesting deeper than 512 levels";

// The characters XML allows, so a reference to anything else is malformed.
bool isXMLCharacter(uint32_t c)
{
    // The gap from 0xD800 to 0xDFFF leaves out the surrogate halves. Zero is refused too, which
    // lets characterReference return 0 for a malformed reference without ambiguity.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// The code point of a character reference's body ("#65", "#x41"); 0 when
// it is malformed.
uint32_t characterReference(std::string_view body)
{
    bool hexadecimal = body.starts_with("#x");
    // Only a lower-case x marks hexadecimal: "#X41" is read as decimal and refused at the X.
    std::string_view digits = body.substr(hexadecimal ? 2 : 1);
    if (digits.empty())
        return 0;
    uint32_t value = 0;
    for (char c : digits) {
        uint32_t digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<uint32_t>(c - '0');
        else if (hexadecimal && c >= 'a' && c <= 'f')
            digit = static_cast<uint32_t>(c - 'a' + 10);
        else if (hexadecimal && c >= 'A' && c <= 'F')
            digit = static_cast<uint32_t>(c - 'A' + 10);
        else
            return 0;
        value = value * (hexadecimal ? 16 : 10) + digit;
        // Checked after each digit, so the value cannot wrap around however many digits follow: at
        // most 0x10FFFF goes into the next step, and 0x10FFFF * 16 + 15 still fits 32 bits.
        if (value > 0x10FFFF)
            return 0;
    }
    return isXMLCharacter(value) ? value : 0;
}

// Appends the text with its references decoded; the offset of the first
// malformed one in the text, npos when there is none.
std::size_t appendDecodedText(BaseString* target, std::string_view text)
{
    const std::size_t length = text.size();
    static constexpr struct {
        std::string_view name;
        char character;
    } kEntities[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    while (!text.empty()) {
        std::size_t ampersand = text.find('&');
        // Without a further ampersand, find gives npos and the minimum makes this append all that
        // is left.
        target->appendBytes(text.data(), static_cast<int>(std::min(ampersand, text.size())));
        if (ampersand == std::string_view::npos)
            return std::string_view::npos;
        // The view shrinks from the front, so what has been consumed is added back to get an
        // offset in the whole text. In "a&lt;b&x;" (9 bytes) the second round sees "b&x;": 9 - 4 +
        // 1 = 6, the place of the second ampersand.
        const std::size_t malformed = length - text.size() + ampersand;
        std::size_t semicolon = text.find(';', ampersand);
        if (semicolon == std::string_view::npos)
            return malformed;
        std::string_view body = text.substr(ampersand + 1, semicolon - ampersand - 1);
        bool known = false;
        for (const auto& entity : kEntities) {
            if (body == entity.name) {
                target->appendBytes(&entity.character, 1);
                known = true;
            }
        }
        if (!known) {
            // A name outside the table, or an empty body as in "&;", ends up as 0 like a bad
            // number does.
            uint32_t character = body.starts_with("#") ? characterReference(body) : 0;
            if (!character)
                return malformed;
            target->appendCharacter(character);
        }
        text.remove_prefix(semicolon + 1);
    }
    return std::string_view::npos;
}

}  // namespace

BaseObject* parsePropertyList(const BaseString* text, ParseError* error)
{
    PropertyListParser parser(text);
    BaseRef<BaseObject> value = parser.parseDocument();
    if (!value && error)
        *error = parser.failure();
    // take gives up the parser's reference and the pool receives it, so the caller gets a value it
    // need not release.
    return BaseObject::autorelease(value.take());
}

BaseObject* parsePropertyListBuffer(const BaseBuffer* buffer, ParseError* error)
{
    BaseString text(buffer);
    return parsePropertyList(&text, error);
}

BaseRef<BaseObject> PropertyListParser::parseDocument()
{
    // White space is not skipped first, so the text has to begin with these very bytes.
    if (!rest().starts_with("<?xml")) {
        fail("expected \"<?xml\" at the start");
        return nullptr;
    }
    // The XML declaration, a document type and whatever other tags come
    // before the plist element are passed over.
    std::string_view tag;
    // The first round reads the XML declaration itself, since the check above did not move past
    // it.
    do {
        if (!readTag(tag)) {
            fail("expected a <plist> element");
            return nullptr;
        }
    } while (!tag.starts_with("plist"));
    // Reading ends with this one value; what follows it, the closing plist tag included, is not
    // looked at.
    return parseValue();
}

bool PropertyListParser::readTag(std::string_view& tag)
{
    skipWhiteSpace();
    if (!skipText("<"))
        return false;
    std::size_t end = rest().find('>');
    if (end == std::string_view::npos)
        return false;
    // The tag is a view without its angle brackets, attributes included, such as: plist
    // version="1.0". On failure position_ is not put back, as parseDocument gives up at once.
    tag = rest().substr(0, end);
    position_ += static_cast<uint32_t>(end + 1);
    return true;
}

bool PropertyListParser::skipEmptyElement(std::string_view name)
{
    uint32_t start = position_;
    if (skipText("<") && skipText(name)) {
        skipWhiteSpace();
        if (skipText("/>"))
            return true;
    }
    // Going back matters for "<dict>": "<dict" matches here but "/>" does not, and parseDictionary
    // must then see the whole opening tag.
    position_ = start;
    return false;
}

BaseRef<BaseObject> PropertyListParser::parseValue()
{
    skipWhiteSpace();
    if (skipEmptyElement("true"))
        return adoptRef<BaseObject>(new BaseNumber(true));
    if (skipEmptyElement("false"))
        return adoptRef<BaseObject>(new BaseNumber(false));
    // A container that fails part way is not read again as another kind, because the readers below
    // stop at its opening tag.
    if (auto dictionary = parseDictionary())
        return retainRef<BaseObject>(dictionary);
    if (auto array = parseArray())
        return retainRef<BaseObject>(array);
    if (auto string = parseString())
        return retainRef<BaseObject>(string);
    if (auto number = parseNumber())
        return retainRef<BaseObject>(number);
    if (auto data = parseData())
        return retainRef<BaseObject>(data);
    // Also reached after a reader above has already noted a more specific failure.
    fail("expected a value: dict, array, string, integer, real, data, true or false");
    return nullptr;
}

BaseRef<BaseDictionary> PropertyListParser::parseDictionary()
{
    uint32_t start = position_;
    skipWhiteSpace();
    // The level is taken before the opening tag is looked at, so at the limit a failure is noted
    // even for a string or number. parseValue goes on to those readers and can still succeed.
    Nesting level(*this);
    if (!level.entered()) {
        fail(kTooDeep);
        return (position_ = start, nullptr);
    }
    if (skipEmptyElement("dict"))
        return adoptRef(new BaseDictionary());
    if (!skipText("<dict>"))
        return (position_ = start, nullptr);
    auto dictionary = adoptRef(new BaseDictionary());
    skipWhiteSpace();
    while (!skipText("</dict>")) {
        auto key = parseKey();
        if (!key) {
            fail("expected <key> or </dict>");
            return (position_ = start, nullptr);
        }
        skipWhiteSpace();
        auto value = parseValue();
        if (!value)
            return (position_ = start, nullptr);
        // Both references pass to the dictionary. On the early returns above, the BaseRefs release
        // what was read so far.
        dictionary->setOwnedObjectForOwnedKey(value.take(), key.take());
        skipWhiteSpace();
    }
    return dictionary;
}

BaseRef<BaseString> PropertyListParser::parseKey()
{
    uint32_t start = position_;
    skipWhiteSpace();
    // There is no empty-element form here, unlike in parseString: an empty key is written
    // "<key></key>".
    if (!skipText("<key>"))
        return (position_ = start, nullptr);
    auto key = parseText("</key>", "expected </key>");
    if (!key)
        position_ = start;
    return key;
}

BaseRef<BaseArray> PropertyListParser::parseArray()
{
    uint32_t start = position_;
    skipWhiteSpace();
    Nesting level(*this);
    if (!level.entered()) {
        fail(kTooDeep);
        return (position_ = start, nullptr);
    }
    if (skipEmptyElement("array"))
        return adoptRef(new BaseArray());
    if (!skipText("<array>"))
        return (position_ = start, nullptr);
    auto array = adoptRef(new BaseArray());
    skipWhiteSpace();
    while (!skipText("</array>")) {
        auto value = parseValue();
        if (!value)
            return (position_ = start, nullptr);
        BaseObject* item = value.take();
        array->addOwnedObjects(&item, 1);
        skipWhiteSpace();
    }
    return array;
}

BaseRef<BaseString> PropertyListParser::parseString()
{
    uint32_t start = position_;
    skipWhiteSpace();
    if (skipEmptyElement("string"))
        return adoptRef(new BaseString());
    if (!skipText("<string>"))
        return (position_ = start, nullptr);
    auto string = parseText("</string>", "expected </string>");
    if (!string)
        position_ = start;
    return string;
}

BaseRef<BaseString> PropertyListParser::parseText(std::string_view closingTag, const char* unclosed)
{
    // The search starts right after the opening tag, so white space around the text belongs to it.
    // The first closing tag ends it, and other markup before that stays as plain characters.
    std::size_t end = rest().find(closingTag);
    if (end == std::string_view::npos) {
        fail(length_, unclosed);
        return nullptr;
    }
    auto text = adoptRef(new BaseString());
    std::size_t malformed = appendDecodedText(text, rest().substr(0, end));
    if (malformed != std::string_view::npos) {
        // The offset counts from the start of the content, which is where position_ still stands.
        fail(position_ + static_cast<uint32_t>(malformed),
             "expected a reference: &amp; &lt; &gt; &quot; &apos; or one to an XML character (&#N; &#xN;)");
        return nullptr;
    }
    position_ += static_cast<uint32_t>(end + closingTag.size());
    return text;
}

BaseRef<BaseNumber> PropertyListParser::parseNumber()
{
    uint32_t start = position_;
    skipWhiteSpace();
    if (skipText("<integer>") || skipText("<real>")) {
        auto number = adoptRef(readNumber());
        // Either closing tag ends either element, directly after the number.
        if (number && (skipText("</integer>") || skipText("</real>")))
            return number;
        // Noted before position_ goes back, while it still stands where reading stopped.
        fail(number ? "expected </integer> or </real>" : "expected a number");
    }
    position_ = start;
    return nullptr;
}

BaseRef<BaseBuffer> PropertyListParser::parseData()
{
    uint32_t start = position_;
    skipWhiteSpace();
    if (skipText("<data>")) {
        std::size_t end = rest().find("</data>");
        if (end != std::string_view::npos) {
            auto data = adoptRef(new BaseBuffer(rest().data(), static_cast<uint32_t>(end)));
            if (data->bytes()) {
                // 7 is the length of "</data>": with 4 bytes of content, position_ moves on by 11.
                position_ += static_cast<uint32_t>(end + 7);
                return data;
            }
            fail("expected bytes before </data>");
        } else {
            fail(length_, "expected </data>");
        }
    }
    position_ = start;
    return nullptr;
}
