// What XML 1.0 can carry of a text: the GPX writer passes every text, name
// and attribute through here so that what it writes is always well-formed.
#pragma once

#include <string>
#include <string_view>

class XmlText {
public:
    // The text with every byte that is no valid UTF-8 replaced by U+FFFD and
    // every character XML 1.0 cannot hold (control characters other than tab,
    // line feed and carriage return, U+FFFE, U+FFFF) left out.
    static std::string sanitized(std::string_view text);
    // A name XML 1.0 accepts for an element, without a prefix (no ":").
    static bool isName(std::string_view name);
};
