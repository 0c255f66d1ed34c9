// Feeds arbitrary bytes to the NMEA 0183 reader as a log, one line at a time:
// whatever it gives must be a fix on the globe, and every sentence it passes
// over must be counted with its reason.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/location/NMEASentenceReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    const LocationTrack track =
        NMEASentenceReader::readTrack(std::string_view(reinterpret_cast<const char*>(data), size), 1367625600);
    if (track.problems.size() != track.skipped)
        std::abort();
    for (const Ref<CLLocation>& fix : track.fixes)
        if (!(std::fabs(fix->coordinate().latitude) <= 90) || !(std::fabs(fix->coordinate().longitude) <= 180) ||
            !std::isfinite(fix->timestampSeconds()))
            std::abort();
    return 0;
}
