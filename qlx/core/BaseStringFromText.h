// Base strings made from text, the one way the code makes them from its own
// texts and C++ strings. Made strings are autoreleased.
#pragma once

#include <string_view>

#include "qlx/core/BaseString.h"

// The bytes as a base string, NUL bytes included.
inline BaseString* baseString(std::string_view text)
{
    return new (0) BaseString(text.data(), static_cast<int>(text.size()));
}

// The zero-terminated text as a base string; null for none.
inline BaseString* baseString(const char* text)
{
    return text ? BaseString::stringWithCString(text) : nullptr;
}
