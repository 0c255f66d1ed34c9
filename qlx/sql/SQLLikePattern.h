// SQLLikePattern: patterns for SQLite's LIKE built from outside text, with
// "%", "_" and the escape character itself escaped so that the text matches
// literally. Use them as bound values with the clause's ESCAPE '\'.
#pragma once

#include <string>
#include <string_view>

class SQLLikePattern {
public:
    // Whatever begins with the text.
    static std::string prefix(std::string_view text);
    // Whatever holds the text anywhere.
    static std::string contains(std::string_view text);
    // The text with every wildcard escaped, matching itself only.
    static std::string literal(std::string_view text);
};
