// Feeds arbitrary bytes, read as a NOTAM's periods, to the waypoint card's
// period text: whatever they hold, every line is "PERM" or two sides joined
// by " - ", and there is no more than one line per period given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pelindor/briefing/NotamPeriodsText.h"
#include "platform/diagnostics/Diagnostics.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Diagnostics::setSink([](Diagnostics::Level, std::string_view, std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    const std::string json(reinterpret_cast<const char*>(data), size);
    const std::string text = notamPeriodsText(json);
    std::size_t lines = 0;
    for (std::size_t start = 0; start < text.size(); ++lines) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            std::abort();  // every line ends
        const std::string line = text.substr(start, end - start);
        if (line != "PERM" && line.find(" - ") == std::string::npos)
            std::abort();
        start = end + 1;
    }
    // A period takes at least "[0,0]" of the input.
    if (lines > size / 5)
        std::abort();
    return 0;
}
