// Feeds arbitrary bytes to the NMEA 0183 reader as a log, one line at a time.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/LocationTrackCheck.h"
#include "platform/location/NMEASentenceReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    checkLocationTrack(NMEASentenceReader::readTrack(std::string_view(reinterpret_cast<const char*>(data), size), 1367625600), TrackOrder::Any);
    return 0;
}
