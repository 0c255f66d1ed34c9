// Feeds arbitrary bytes to the sensors bridge's receiving side: a packet
// taken apart (type, payload) and its payload read as a state. A state is
// taken only whole and sane: whatever is taken holds finite values, a
// position on the globe, and marks the position valid.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/sensors/SensorsStateExchange.h"
#include "app/sensors/SessionManager.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    BaseAutoreleasePool pool;
    uint32_t type = 0;
    Ref<NSData> payload;
    Ref<NSData> packet = NSData::dataWithBytes(data, size);
    if (!SessionManager::readPacket(packet.get(), type, payload)) {
        if (size >= 4)
            std::abort();
        return 0;
    }
    if (payload->length() != size - 4)
        std::abort();

    SensorsState state;
    state.latitude = 12.5;
    state.roll = 3;
    BaseRef<BaseDictionary> values = SensorsStateExchange::read(payload->bytes(), payload->length());
    if (!values)
        return 0;
    SensorsStateExchange::apply(values.get(), state);
    const double taken[] = {state.latitude, state.longitude, state.GPSTimestamp, state.speed, state.course,
                            state.altitude, state.horizontalAccuracy, state.verticalAccuracy, state.roll};
    for (double value : taken)
        if (!std::isfinite(value))
            std::abort();
    if (std::fabs(state.latitude) > 90 || std::fabs(state.longitude) > 180 || !state.isLocationValid)
        std::abort();
    return 0;
}
