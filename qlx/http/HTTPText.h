// HTTPText, the character rules of the HTTP wire shared by the message
// reader, the server and its authentication: tokens, case-insensitive
// comparison of ASCII names, and line breaks that must not reach a header.
#pragma once

#include <cstdint>
#include <string_view>

class BaseString;

class HTTPText {
public:
    HTTPText() = delete;

    // A character of a token (header names, methods): letters, digits and
    // "!#$%&'*+-.^_`|~".
    static bool isTokenCharacter(char c);
    // A non-empty text of token characters.
    static bool isToken(std::string_view text);
    // ASCII letters compared without regard to case.
    static bool equalsIgnoringCase(std::string_view a, std::string_view b);
    static bool hasPrefixIgnoringCase(std::string_view text, std::string_view prefix);
    // The bytes with ASCII letters in lower case, a new pool-owned string.
    static BaseString* lowercaseASCII(const char* bytes, uint32_t length);
    // The value of a hexadecimal digit (either case); -1 for another byte.
    static int hexDigitValue(char c);
    // A length ("Content-Length" and the like): 1 to 18 decimal digits,
    // nothing else. False, the length unchanged, otherwise.
    [[nodiscard]] static bool parseLength(std::string_view text, int64_t& length);
    // A CR or LF byte.
    static bool containsLineBreak(std::string_view text);
    // True when the two texts are equal; the time taken depends only on
    // their lengths, never on where they differ (secrets are compared so).
    static bool constantTimeEquals(std::string_view a, std::string_view b);
};
