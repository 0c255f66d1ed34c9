#include "platform/foundation/NSPropertyListSerialization.h"

#include <tinyxml2.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

#include "platform/codec/Base64.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"

namespace {

// What is written must read back: the XML reader refuses a document whose
// elements nest 98 deep (its limit less two), and the plist element takes one
// of those levels; a value at depth 0 is the plist's child.
constexpr int kMaximumDepth = TINYXML2_MAX_ELEMENT_DEPTH - 4;
constexpr long kReadError = 3840;   // NSPropertyListReadCorruptError
constexpr long kWriteError = 3851;  // NSPropertyListWriteInvalidError

Ref<NSError> formatError(long code, const std::string& text)
{
    return NSError::errorWithDomain(NSCocoaErrorDomain, code, text);
}

// ---- writing --------------------------------------------------------------------------------

class Writer {
public:
    bool write(const NSObject* value, int depth)
    {
        if (depth > kMaximumDepth)
            return refuse("the property list is nested too deeply");
        if (const auto* string = dynamic_cast<const NSString*>(value))
            return element(depth, "string", string);
        if (const auto* number = dynamic_cast<const NSNumber*>(value))
            return line(depth, numberElement(number));
        if (const auto* date = dynamic_cast<const NSDate*>(value))
            return line(depth, "<date>" + dateText(date->timeIntervalSince1970()) + "</date>");
        if (const auto* data = dynamic_cast<const NSData*>(value))
            return line(depth, "<data>" + Base64::encode(data->bytes(), data->length()) + "</data>");
        if (const auto* array = dynamic_cast<const NSArray*>(value))
            return writeArray(array, depth);
        if (const auto* dictionary = dynamic_cast<const NSDictionary*>(value))
            return writeDictionary(dictionary, depth);
        return refuse("a value of this class cannot be in a property list");
    }

    std::string text;
    std::string problem;

private:
    bool refuse(const char* why)
    {
        problem = why;
        return false;
    }

    bool line(int depth, const std::string& content)
    {
        text.append(static_cast<std::size_t>(depth), '\t');
        text += content;
        text += '\n';
        return true;
    }

    // <name>escaped text</name>
    bool element(int depth, const char* name, const NSString* string)
    {
        std::string escaped;
        if (!escape(string->text(), escaped))
            return refuse("a text holds U+0000, which a property list cannot hold");
        return line(depth, std::string("<") + name + ">" + escaped + "</" + name + ">");
    }

    // Markup characters as entities; carriage returns and the other control
    // characters as references, so that a reader's line-end handling cannot
    // change them.
    static bool escape(const std::string& raw, std::string& out)
    {
        // The XML reader drops a text of white space only: its first
        // character goes as a reference.
        bool blank = !raw.empty() && raw.find_first_not_of(" \t\n") == std::string::npos;
        for (char c : raw) {
            if (blank) {
                out += "&#" + std::to_string(static_cast<unsigned char>(c)) + ";";
                blank = false;
                continue;
            }
            auto byte = static_cast<unsigned char>(c);
            if (byte == 0)
                return false;
            if (c == '&')
                out += "&amp;";
            else if (c == '<')
                out += "&lt;";
            else if (c == '>')
                out += "&gt;";
            else if (byte < 0x20 && c != '\n' && c != '\t')
                out += "&#" + std::to_string(byte) + ";";
            else
                out += c;
        }
        return true;
    }

    static std::string numberElement(const NSNumber* number)
    {
        switch (number->kind()) {
        case NSNumber::Kind::Bool:
            return number->boolValue() ? "<true/>" : "<false/>";
        case NSNumber::Kind::Integer:
            return "<integer>" + std::to_string(number->longLongValue()) + "</integer>";
        case NSNumber::Kind::Double:
            break;
        }
        // The shortest text that reads back as the same double, in no locale.
        char digits[64];
        auto result = std::to_chars(digits, digits + sizeof digits, number->doubleValue());
        return "<real>" + std::string(digits, result.ptr) + "</real>";
    }

    bool writeArray(const NSArray* array, int depth)
    {
        line(depth, "<array>");
        for (std::size_t i = 0; i < array->count(); ++i)
            if (!write(array->objectAtIndex(i).get(), depth + 1))
                return false;
        return line(depth, "</array>");
    }

    bool writeDictionary(const NSDictionary* dictionary, int depth)
    {
        line(depth, "<dict>");
        Ref<NSArray> keys = dictionary->allKeys();
        for (std::size_t i = 0; i < keys->count(); ++i) {
            Ref<NSObject> key = keys->objectAtIndex(i);
            const auto* name = dynamic_cast<const NSString*>(key.get());
            if (!name)
                return refuse("a dictionary key is not a string");
            if (!element(depth + 1, "key", name) || !write(dictionary->objectForKey(key.get()).get(), depth + 1))
                return false;
        }
        return line(depth, "</dict>");
    }

    static std::string dateText(double seconds)
    {
        std::time_t whole = static_cast<std::time_t>(std::floor(seconds));
        std::tm parts {};
        if (!gmtime_r(&whole, &parts))
            parts = std::tm {};
        char buffer[96];
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02dZ", parts.tm_year + 1900,
                      parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
        return buffer;
    }
};

// ---- reading --------------------------------------------------------------------------------

class Reader {
public:
    Ref<NSObject> read(const tinyxml2::XMLElement* element, int depth)
    {
        if (!element || depth > kMaximumDepth)
            return nullptr;
        std::string_view name = element->Name();
        if (name == "dict")
            return readDictionary(element, depth);
        if (name == "array")
            return readArray(element, depth);
        if (name == "string")
            return NSString::stringWithUTF8String(textOf(element));
        if (name == "integer")
            return readInteger(textOf(element));
        if (name == "real")
            return readReal(textOf(element));
        if (name == "true" || name == "false")
            return NSNumber::numberWithBool(name == "true");
        if (name == "date")
            return readDate(textOf(element));
        if (name == "data") {
            std::string bytes = Base64::decode(textOf(element));
            return NSData::dataWithBytes(bytes.data(), bytes.size());
        }
        return nullptr;
    }

private:
    static const char* textOf(const tinyxml2::XMLElement* element)
    {
        const char* text = element->GetText();
        return text ? text : "";
    }

    Ref<NSObject> readDictionary(const tinyxml2::XMLElement* element, int depth)
    {
        Ref<NSMutableDictionary> dictionary = NSMutableDictionary::dictionaryWithCapacity(8);
        for (auto* key = element->FirstChildElement(); key; key = key->NextSiblingElement()) {
            const tinyxml2::XMLElement* value = key->NextSiblingElement();
            Ref<NSString> name = NSString::stringWithUTF8String(textOf(key));
            if (std::string_view(key->Name()) != "key" || !name || !value)
                return nullptr;
            Ref<NSObject> object = read(value, depth + 1);
            if (!object)
                return nullptr;
            dictionary->setObject(object, name);
            key = value;
        }
        return dictionary;
    }

    Ref<NSObject> readArray(const tinyxml2::XMLElement* element, int depth)
    {
        Ref<NSMutableArray> array = NSMutableArray::arrayWithCapacity(8);
        for (auto* item = element->FirstChildElement(); item; item = item->NextSiblingElement()) {
            Ref<NSObject> object = read(item, depth + 1);
            if (!object)
                return nullptr;
            array->addObject(object);
        }
        return array;
    }

    static Ref<NSObject> readInteger(std::string_view text)
    {
        long long value = 0;
        auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        if (result.ec != std::errc() || result.ptr != text.data() + text.size())
            return nullptr;
        return NSNumber::numberWithLongLong(value);
    }

    static Ref<NSObject> readReal(std::string_view text)
    {
        double value = 0;
        auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        if (result.ec != std::errc() || result.ptr != text.data() + text.size())
            return nullptr;
        return NSNumber::numberWithDouble(value);
    }

    static Ref<NSObject> readDate(const char* text)
    {
        std::tm parts {};
        char zone = 0;
        int consumed = 0;
        if (std::sscanf(text, "%4d-%2d-%2dT%2d:%2d:%2d%c%n", &parts.tm_year, &parts.tm_mon, &parts.tm_mday,
                        &parts.tm_hour, &parts.tm_min, &parts.tm_sec, &zone, &consumed) != 7 ||
            zone != 'Z' || text[consumed] != '\0')
            return nullptr;
        parts.tm_year -= 1900;
        parts.tm_mon -= 1;
        return NSDate::dateWithTimeIntervalSince1970(static_cast<double>(timegm(&parts)));
    }
};

}  // namespace

Ref<NSData> NSPropertyListSerialization::dataWithPropertyList(const NSObject* propertyList, Ref<NSError>* error)
{
    Writer writer;
    writer.text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n";
    if (!propertyList || !writer.write(propertyList, 0)) {
        NSError::report(error, formatError(kWriteError, writer.problem.empty() ? "nil" : writer.problem));
        return nullptr;
    }
    writer.text += "</plist>\n";
    return NSData::dataWithBytes(writer.text.data(), writer.text.size());
}

Ref<NSObject> NSPropertyListSerialization::propertyListWithData(const NSData* data, Ref<NSError>* error)
{
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    Ref<NSObject> value;
    if (data && document.Parse(static_cast<const char*>(data->bytes()), data->length()) == tinyxml2::XML_SUCCESS) {
        const tinyxml2::XMLElement* root = document.RootElement();
        if (root && std::string_view(root->Name()) == "plist" && root->FirstChildElement() &&
            !root->FirstChildElement()->NextSiblingElement())
            value = Reader().read(root->FirstChildElement(), 0);
    }
    if (!value)
        NSError::report(error, formatError(kReadError, "the data is not a property list"));
    return value;
}
