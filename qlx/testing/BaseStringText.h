// Base strings made from text, and base strings and buffers read back as
// text, for tests (header only). Made strings are autoreleased.
#pragma once

#include <string>
#include <string_view>

#include "qlx/core/BaseString.h"
#include "qlx/io/BaseBuffer.h"

// The bytes as a base string, NUL bytes included.
inline BaseString* baseString(std::string_view text)
{
    return new (0) BaseString(text.data(), static_cast<int>(text.size()));
}

// The zero-terminated text as a base string; null for none.
inline BaseString* baseString(const char* text)
{
    return text ? new (0) BaseString(text) : nullptr;
}

// The string's bytes; "<null>" for none.
inline std::string textOf(const BaseString* string)
{
    return string ? std::string(string->bytes(), string->length()) : std::string("<null>");
}

// The buffer's bytes; "<null>" for none.
inline std::string textOf(const BaseBuffer* buffer)
{
    return buffer ? std::string(buffer->bytes(), buffer->length()) : std::string("<null>");
}
