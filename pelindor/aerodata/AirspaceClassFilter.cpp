#include "pelindor/aerodata/AirspaceClassFilter.h"

bool AirspaceClassFilter::classPasses(long long zoneClass, uint32_t mask)
{
    const unsigned code = static_cast<unsigned>(zoneClass & 0xff);
    return code < 32 && (mask >> code & 1u);
}

AirspaceAltitudeWindow AirspaceClassFilter::window(uint32_t mask, int altitudeFilter, int currentAltitude,
                                                   bool privateMode)
{
    const int altitude = altitudeFilter >= 1 ? altitudeFilter : currentAltitude;
    AirspaceAltitudeWindow window;
    window.everyAltitude = altitudeFilter < 0;
    window.bottom = (mask & kUpToAltitudeBit) ? -1000 : privateMode ? 0 : altitude - 1000;
    window.top = privateMode ? kCeiling : altitude + 1000;
    return window;
}

bool AirspaceClassFilter::passes(long long zoneClass, long long minAltitude, long long maxAltitude, uint32_t mask,
                                 const AirspaceAltitudeWindow& window)
{
    if (!classPasses(zoneClass, mask))
        return false;
    return window.everyAltitude || (minAltitude <= window.top && maxAltitude >= window.bottom);
}
