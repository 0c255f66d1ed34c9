// The waypoint list the JSON benchmarks read and write: each waypoint an
// object of strings, integers, doubles, a boolean, a nested array of
// strings and an array of coordinate pairs, as compact JSON text.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

// Coordinates with six decimals, as a navigation database stores them.
inline double sixDecimals(double value)
{
    return std::round(value * 1e6) / 1e6;
}

inline std::string waypointDocument(int count)
{
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < count; ++i) {
        char ident[16];
        std::snprintf(ident, sizeof ident, "WP%05d", i);
        double latitude = sixDecimals(45.8 + (i % 997) * 0.003217);
        double longitude = sixDecimals(5.9 + (i % 991) * 0.004831);
        nlohmann::json track = nlohmann::json::array();
        for (int j = 0; j < 3; ++j)
            track.push_back({sixDecimals(latitude + j * 0.01), sixDecimals(longitude - j * 0.01)});
        list.push_back({
            {"ident", ident},
            {"name", "Waypoint \"" + std::to_string(i) + "\" near the lake"},
            {"latitude", latitude},
            {"longitude", longitude},
            {"elevation", 300 + (i * 37) % 3000},
            {"frequency", 118.0 + (i % 40) * 0.025},
            {"visible", i % 3 != 0},
            {"tags", {"vfr", i % 2 ? "airfield" : "reporting point"}},
            {"track", track},
        });
    }
    return list.dump();
}
