#pragma once

#include <optional>
#include <string_view>

// One reply of a simulator or external sensors device: a JSON object, in one
// of two key sets. Each group of values counts only when its leading key is
// there; a number missing from a present group reads 0.
class JSONPluginReply {
public:
    enum class Keys {
        // The external sensors device: "loc_lat", "air_speed", "att_roll"…
        plugin,
        // The Flight Simulator X plug-in: "ts", "lat", "as", "roll"…
        fsx,
    };

    struct Values {
        bool hasLocation = false, hasPressure = false, hasAttitude = false;
        // Seconds since 1970; 0 when the reply carries none.
        double timestamp = 0;
        double latitude = 0, longitude = 0, altitude = 0, speed = 0, course = 0;
        double airspeed = 0, pressureAltitude = 0;
        double pitch = 0, roll = 0, yaw = 0;
    };

    // The values of a reply; nothing when it is not a JSON object or holds a
    // value that is not a finite number where one is read.
    static std::optional<Values> read(std::string_view text, Keys keys);
};
