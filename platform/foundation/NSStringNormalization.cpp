#include "platform/foundation/NSStringNormalization.h"

#include <utf8proc.h>

#include <cstdlib>

bool NSStringNormalizeToNFC(std::string_view text, std::string& result)
{
    utf8proc_uint8_t* composed = nullptr;
    utf8proc_ssize_t length =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()), static_cast<utf8proc_ssize_t>(text.size()),
                     &composed, static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    if (length < 0)
        return false;
    result.assign(reinterpret_cast<const char*>(composed), static_cast<std::size_t>(length));
    std::free(composed);
    return true;
}

std::string NSStringFoldForComparison(std::string_view text)
{
    utf8proc_uint8_t* folded = nullptr;
    utf8proc_ssize_t length = utf8proc_map(
        reinterpret_cast<const utf8proc_uint8_t*>(text.data()), static_cast<utf8proc_ssize_t>(text.size()), &folded,
        static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_CASEFOLD | UTF8PROC_STRIPMARK));
    if (length < 0)
        return std::string(text);
    std::string result(reinterpret_cast<const char*>(folded), static_cast<std::size_t>(length));
    std::free(folded);
    return result;
}
