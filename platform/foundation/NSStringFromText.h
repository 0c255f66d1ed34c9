// Platform strings made from UTF-8 text, the one way the code makes them
// from its own texts and C++ strings.
#pragma once

#include <string_view>

#include "platform/foundation/NSString.h"
#include "platform/foundation/Ref.h"

// The UTF-8 text as a platform string, NUL bytes included; nil when the bytes
// are no UTF-8.
inline Ref<NSString> nsString(std::string_view utf8)
{
    return NSString::stringWithBytes(utf8.data(), utf8.size());
}

// The zero-terminated UTF-8 text as a platform string; nil for none.
inline Ref<NSString> nsString(const char* utf8)
{
    return NSString::stringWithUTF8String(utf8);
}
