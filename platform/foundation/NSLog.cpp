#include "platform/foundation/NSLog.h"

#include <locale.h>

#include <cstdio>
#include <cstring>

#include "platform/diagnostics/Diagnostics.h"

namespace nslog_detail {
namespace {

// Formats one conversion with the C library, in the "C" locale of this thread only.
template <class Value>
void appendFormatted(std::string& out, const std::string& directive, Value value)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    locale_t previous = uselocale(cLocale);
    char buffer[128];
    int length = std::snprintf(buffer, sizeof buffer, directive.c_str(), value);
    if (length >= static_cast<int>(sizeof buffer)) {
        std::string large(static_cast<std::size_t>(length) + 1, '\0');
        std::snprintf(large.data(), large.size(), directive.c_str(), value);
        out.append(large.data(), static_cast<std::size_t>(length));
    } else if (length > 0) {
        out.append(buffer, static_cast<std::size_t>(length));
    }
    uselocale(previous);
}

bool isOneOf(char c, const char* set)
{
    return c != '\0' && std::strchr(set, c) != nullptr;
}

// Appends one conversion; false when the argument does not suit it.
bool appendConversion(std::string& out, const std::string& options, char conversion, const Argument& argument)
{
    using Type = Argument::Type;
    const std::string directive = "%" + options;
    switch (conversion) {
    case 'd':
    case 'i':
        if (argument.type != Type::Integer)
            return false;
        if (argument.isSigned)
            appendFormatted(out, directive + "lld", argument.signedValue);
        else
            appendFormatted(out, directive + "llu", argument.unsignedValue);
        return true;
    case 'u':
    case 'o':
    case 'x':
    case 'X':
        if (argument.type != Type::Integer)
            return false;
        appendFormatted(out, directive + "ll" + conversion, argument.unsignedValue);
        return true;
    case 'c':
        if (argument.type != Type::Integer)
            return false;
        appendFormatted(out, directive + "c", static_cast<int>(argument.unsignedValue & 0xFF));
        return true;
    case 's':
        if (argument.type != Type::Text)
            return false;
        appendFormatted(out, directive + "s", argument.text.c_str());
        return true;
    case '@':
        if (argument.type != Type::Text && argument.type != Type::Object)
            return false;
        appendFormatted(out, directive + "s", argument.text.c_str());
        return true;
    case 'p':
        if (argument.type != Type::Pointer && argument.type != Type::Object)
            return false;
        appendFormatted(out, directive + "p", argument.pointer);
        return true;
    default:  // the floating conversions
        if (argument.type != Type::Floating)
            return false;
        appendFormatted(out, directive + conversion, argument.floating);
        return true;
    }
}

}  // namespace

Argument objectArgument(const NSObject* object)
{
    return Argument{.type = Argument::Type::Object, .text = object ? object->description() : "(null)", .pointer = object};
}

Argument textArgument(const char* text)
{
    return Argument{.type = Argument::Type::Text, .text = text ? text : "(null)"};
}

std::string format(const char* format, const std::vector<Argument>& arguments)
{
    std::string out;
    std::size_t next = 0;
    const char* p = format;
    while (*p) {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        const char* start = p++;
        std::string options;
        while (isOneOf(*p, "-+ #0"))
            options += *p++;
        while (*p >= '0' && *p <= '9')
            options += *p++;
        if (*p == '.') {
            options += *p++;
            while (*p >= '0' && *p <= '9')
                options += *p++;
        }
        while (isOneOf(*p, "hlLqjzt"))
            ++p;  // sizes come from the arguments themselves
        char conversion = *p;
        if (conversion == '%' && p == start + 1) {
            out += '%';
            ++p;
            continue;
        }
        if (!isOneOf(conversion, "diuoxXcs@pfFeEgGaA")) {
            out.append(start, p);  // not a conversion this log knows: kept as written
            continue;
        }
        ++p;
        const std::string written(start, p);
        if (next >= arguments.size())
            out += "<missing " + written + " argument>";
        else if (!appendConversion(out, options, conversion, arguments[next++]))
            out += "<bad " + written + " argument>";
    }
    return out;
}

void write(const std::string& message)
{
    Diagnostics::report(Diagnostics::Level::info, Diagnostics::kPlatformLogArea, message);
}

}  // namespace nslog_detail
