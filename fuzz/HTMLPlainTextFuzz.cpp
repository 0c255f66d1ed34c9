// Feeds arbitrary pages to the web view's plain-text reader: whatever the
// bytes (unclosed tags and comments, stray references), it must end without
// crashing or reading past the page, and give lines without trailing blanks
// and no empty lines at the end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/ui/HTMLPlainText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 16384)
        return 0;
    const std::string text = HTMLPlainText::fromHTML(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!text.empty() && text.back() == '\n')
        std::abort();
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        if (at > 0 && text[at - 1] == ' ')
            std::abort();
    return 0;
}
