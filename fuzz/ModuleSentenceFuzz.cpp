// Feeds arbitrary text to the attitude module's sentence reader, whole and
// line by line.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pelindor/sensors/AttitudeModuleParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    AttitudeModuleParser parser;
    (void)parser.parseMessage(text);
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        (void)parser.parseMessage(text.substr(start, end - start));
        start = end + 1;
    }
    return 0;
}
