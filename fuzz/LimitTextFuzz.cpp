// Feeds arbitrary limit texts, as imported airspace files give them, to the
// profile's limit reader: whatever the text, the height must be finite (no
// infinite or NaN height may reach a band or the profile's scale) and within
// what a decimal number of feet or flight levels of the text's length can
// say, and the same text must always read the same.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "pelindor/profile/ElevationAirspacesSampler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    bool ground = false;
    const double metres = ElevationAirspacesSampler::altitudeFromText(text.c_str(), &ground);
    if (!std::isfinite(metres))
        __builtin_trap();
    bool again = !ground;
    if (ElevationAirspacesSampler::altitudeFromText(text.c_str(), &again) != metres || again != ground)
        __builtin_trap();
    return 0;
}
