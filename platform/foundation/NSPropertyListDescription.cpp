#include "platform/foundation/NSPropertyListDescription.h"

#include <cctype>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSString.h"

namespace {

std::string quoted(const std::string& text)
{
    bool plain = !text.empty();
    for (unsigned char c : text)
        plain = plain && (std::isalnum(c) || c == '_');
    if (plain)
        return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

std::string NSPropertyListDescription::describe(const NSObject* value, int level)
{
    const std::string inner(static_cast<std::size_t>(4 * (level + 1)), ' ');
    const std::string outer(static_cast<std::size_t>(4 * level), ' ');
    if (const auto* text = dynamic_cast<const NSString*>(value))
        return quoted(text->text());
    if (const auto* array = dynamic_cast<const NSArray*>(value)) {
        std::string out = "(\n";
        for (std::size_t i = 0; i < array->count(); ++i)
            out += inner + describe(array->objectAtIndex(i).get(), level + 1) + (i + 1 < array->count() ? ",\n" : "\n");
        return out + outer + ")";
    }
    if (const auto* dictionary = dynamic_cast<const NSDictionary*>(value)) {
        std::string out = "{\n";
        Ref<NSArray> keys = dictionary->allKeys();
        for (std::size_t i = 0; i < keys->count(); ++i) {
            Ref<NSObject> key = keys->objectAtIndex(i);
            out += inner + describe(key.get(), level + 1) + " = " +
                   describe(dictionary->objectForKey(key.get()).get(), level + 1) + ";\n";
        }
        return out + outer + "}";
    }
    return value ? value->description() : std::string("(null)");
}
