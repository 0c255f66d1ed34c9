// Feeds arbitrary bytes to the scripted-track reader.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/LocationTrackCheck.h"
#include "platform/location/CSVTrackReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    checkLocationTrack(CSVTrackReader::readTrack(std::string_view(reinterpret_cast<const char*>(data), size)), TrackOrder::Timed);
    return 0;
}
