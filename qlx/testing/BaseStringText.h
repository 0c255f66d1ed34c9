// Base strings made from text (baseString, as the code makes them), and base
// strings and buffers read back as text, for tests (header only).
#pragma once

#include <string>

#include "qlx/core/BaseString.h"
#include "qlx/core/BaseStringFromText.h"
#include "qlx/io/BaseBuffer.h"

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
