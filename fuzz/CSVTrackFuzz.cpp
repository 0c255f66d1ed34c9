// Feeds arbitrary bytes to the scripted-track reader: whatever it gives must
// be fixes on the globe in time order, and every line it passes over must be
// counted with its reason.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/location/CSVTrackReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    const LocationTrack track = CSVTrackReader::readTrack(std::string_view(reinterpret_cast<const char*>(data), size));
    if (track.problems.size() != track.skipped)
        std::abort();
    for (std::size_t i = 0; i < track.fixes.size(); ++i) {
        const CLLocation* fix = track.fixes[i].get();
        if (!(std::fabs(fix->coordinate().latitude) <= 90) || !(std::fabs(fix->coordinate().longitude) <= 180) ||
            (i > 0 && fix->timestampSeconds() < track.fixes[i - 1]->timestampSeconds()))
            std::abort();
    }
    return 0;
}
