#include "platform/dnssd/DNSSDEntry.h"

#include <charconv>
#include <cstring>
#include <map>
#include <strings.h>

namespace {

// Longest field in bytes: a full TXT record.
constexpr std::size_t kMaximumFieldLength = 65535;
constexpr std::size_t kMaximumLabelLength = 63;

void appendField(std::string& text, const char* key, std::string_view value)
{
    text += key;
    text += ' ';
    text += std::to_string(value.size());
    text += '\n';
    text += value;
    text += '\n';
}

template <class Number>
bool parseNumber(std::string_view text, Number& value)
{
    if (text.empty())
        return false;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool isKindCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

}  // namespace

std::string DNSSDEntry::encode() const
{
    std::string text;
    appendField(text, "pid", std::to_string(pid));
    appendField(text, "name", name);
    appendField(text, "type", type);
    appendField(text, "domain", domain);
    appendField(text, "host", host);
    appendField(text, "port", std::to_string(port));
    appendField(text, "txt", txt);
    return text;
}

std::optional<DNSSDEntry> DNSSDEntry::decode(std::string_view text)
{
    std::map<std::string_view, std::string_view> fields;
    while (!text.empty()) {
        const std::size_t blank = text.find(' ');
        const std::size_t newline = text.find('\n');
        if (blank == std::string_view::npos || newline == std::string_view::npos || blank > newline)
            return std::nullopt;
        const std::string_view key = text.substr(0, blank);
        std::size_t length = 0;
        if (!parseNumber(text.substr(blank + 1, newline - blank - 1), length) || length > kMaximumFieldLength)
            return std::nullopt;
        text.remove_prefix(newline + 1);
        if (text.size() < length + 1 || text[length] != '\n')
            return std::nullopt;
        if (!fields.emplace(key, text.substr(0, length)).second)
            return std::nullopt;
        text.remove_prefix(length + 1);
    }

    DNSSDEntry entry;
    const char* required[] = {"pid", "name", "type", "domain", "host", "port", "txt"};
    for (const char* key : required)
        if (!fields.count(key))
            return std::nullopt;
    if (!parseNumber(fields["pid"], entry.pid) || entry.pid <= 0 || !parseNumber(fields["port"], entry.port))
        return std::nullopt;
    entry.name = fields["name"];
    entry.type = fields["type"];
    entry.domain = fields["domain"];
    entry.host = fields["host"];
    entry.txt = fields["txt"];
    if (!isValidName(entry.name.c_str()) || entry.name.size() != fields["name"].size())
        return std::nullopt;
    return entry;
}

std::optional<std::string> DNSSDEntry::normalizedType(const char* type)
{
    if (!type)
        return std::nullopt;
    std::string_view text(type);
    if (!text.empty() && text.back() == '.')
        text.remove_suffix(1);
    const std::size_t dot = text.find('.');
    if (dot == std::string_view::npos)
        return std::nullopt;
    const std::string_view kind = text.substr(0, dot);
    const std::string_view protocol = text.substr(dot + 1);
    if (kind.size() < 2 || kind.size() > kMaximumLabelLength || kind[0] != '_')
        return std::nullopt;
    for (char c : kind.substr(1))
        if (!isKindCharacter(c))
            return std::nullopt;
    if (!equalsIgnoringCase(protocol, "_tcp") && !equalsIgnoringCase(protocol, "_udp"))
        return std::nullopt;
    return std::string(text);
}

std::string DNSSDEntry::normalizedDomain(const char* domain)
{
    if (!domain || !*domain)
        return "local.";
    std::string text(domain);
    if (text.back() != '.')
        text += '.';
    return text;
}

bool DNSSDEntry::isValidName(const char* name)
{
    if (!name)
        return false;
    const std::size_t length = std::strlen(name);
    return length > 0 && length <= kMaximumLabelLength;
}

bool DNSSDEntry::matches(std::string_view otherType, std::string_view otherDomain) const
{
    return equalsIgnoringCase(type, otherType) && equalsIgnoringCase(domain, otherDomain);
}

std::string DNSSDEntry::fullName() const
{
    std::string text;
    for (char c : name) {
        if (c == '.' || c == '\\')
            text += '\\';
        text += c;
    }
    text += '.';
    text += type;
    text += '.';
    text += domain;
    return text;
}
