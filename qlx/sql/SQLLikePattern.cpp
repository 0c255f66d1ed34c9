#include "qlx/sql/SQLLikePattern.h"

std::string SQLLikePattern::literal(std::string_view text)
{
    std::string pattern;
    pattern.reserve(text.size() + 2);
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\')
            pattern.push_back('\\');
        pattern.push_back(c);
    }
    return pattern;
}

std::string SQLLikePattern::prefix(std::string_view text) { return literal(text) + "%"; }

std::string SQLLikePattern::contains(std::string_view text) { return "%" + literal(text) + "%"; }
