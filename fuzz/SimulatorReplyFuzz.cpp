// Feeds arbitrary text to the simulator reply reader in both key sets; a
// value it hands back is always a finite number.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pelindor/sensors/JSONPluginReply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (JSONPluginReply::Keys keys : {JSONPluginReply::Keys::plugin, JSONPluginReply::Keys::fsx}) {
        if (auto values = JSONPluginReply::read(text, keys)) {
            for (double value : {values->timestamp, values->latitude, values->longitude, values->altitude, values->speed,
                                 values->course, values->airspeed, values->pressureAltitude, values->pitch,
                                 values->roll, values->yaw})
                if (!std::isfinite(value))
                    __builtin_trap();
        }
    }
    return 0;
}
