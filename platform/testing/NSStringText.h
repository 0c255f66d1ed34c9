// Platform strings made from text (nsString, as the code makes them) and read
// back as text, for tests (header only).
#pragma once

#include <string>

#include "platform/foundation/NSString.h"
#include "platform/foundation/NSStringFromText.h"

// The string's UTF-8 text; "<nil>" for none.
inline std::string textOf(const NSString* string)
{
    return string ? string->text() : std::string("<nil>");
}
