// Reading the waypoints of arbitrary bytes as a GPX file, as the waypoint
// import does: never a crash, never more points than the text has "wpt"
// elements, and a text that is a GPX file's reads the same twice.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/aerodata/GPXWaypointReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    Ref<NSData> bytes = NSData::dataWithBytes(data, size);
    const auto points = GPXWaypointReader::read(bytes.get());
    if (!points)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::size_t elements = 0;
    for (std::size_t at = text.find("wpt"); at != std::string::npos; at = text.find("wpt", at + 1))
        ++elements;
    if (points->size() > elements)
        std::abort();
    const auto again = GPXWaypointReader::read(bytes.get());
    if (!again || again->size() != points->size())
        std::abort();
    for (std::size_t i = 0; i < points->size(); ++i) {
        const GPXWaypointReader::Point &a = (*points)[i], &b = (*again)[i];
        if (a.longitude != b.longitude || a.latitude != b.latitude || a.name != b.name || a.desc != b.desc ||
            a.sym != b.sym || a.ele != b.ele)
            std::abort();
    }
    return 0;
}
