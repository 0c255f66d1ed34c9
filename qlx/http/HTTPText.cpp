/*
 * Stateless functions apply byte-level rules to HTTP text: they classify, compare, fold and parse
 * characters. Letter case is folded in one helper, which the prefix comparison, the equality built
 * on it and the lowercase copy share, so a name stored in lower case agrees with one compared
 * directly.
 */
#include "qlx/http/HTTPText.h"

#include <cstring>

#include "platform/codec/HexDigit.h"
#include "qlx/core/BaseString.h"

namespace {

char lowerASCII(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool HTTPText::isTokenCharacter(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    // strchr also matches the terminating zero of its string, so a zero byte has to be excluded
    // first.
    return c != '\0' && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

bool HTTPText::isToken(std::string_view text)
{
    if (text.empty())
        return false;
    for (char c : text) {
        if (!isTokenCharacter(c))
            return false;
    }
    return true;
}

bool HTTPText::equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && hasPrefixIgnoringCase(a, b);
}

bool HTTPText::hasPrefixIgnoringCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (lowerASCII(text[i]) != lowerASCII(prefix[i]))
            return false;
    }
    return true;
}

BaseString* HTTPText::lowercaseASCII(const char* bytes, uint32_t length)
{
    auto* result = new (0) BaseString(bytes, static_cast<int>(length));
    // setLength gives the bytes for writing and drops the cached hash.
    char* text = result->setLength(length);
    for (uint32_t i = 0; i < length; ++i)
        text[i] = lowerASCII(text[i]);
    return result;
}

int HTTPText::hexDigitValue(char c) { return ::hexDigitValue(c); }

bool HTTPText::containsLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

bool HTTPText::constantTimeEquals(std::string_view a, std::string_view b)
{
    // Unequal sizes set a bit that the later OR steps cannot clear, so texts that agree over the
    // shorter length still compare unequal.
    unsigned char difference = a.size() == b.size() ? 0 : 1;
    const std::size_t length = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < length; ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

bool HTTPText::parseLength(std::string_view text, int64_t& length)
{
    // Eighteen nines stay below the int64_t maximum of about 9.22e18, so the loop needs no
    // overflow check. A sign or a blank fails its digit test.
    if (text.empty() || text.size() > 18)
        return false;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    length = value;
    return true;
}
