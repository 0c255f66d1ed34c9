// The vertical limits of an imported airspace: whole feet for the filters,
// and the texts shown, rewritten as "%i ft" when converted.
#pragma once

#include <optional>
#include <string>
#include <string_view>

class AirspaceLimits {
public:
    // Feet of a limit text: "UNL…" 60000; "SFC" and "GND" 0; "FL n" n × 100;
    // metres ("1500 m", "1500m", "1500M MSL") converted; -1 for a height
    // above ground ("AGL", "SFC", "GND" in the text); 0 below 1.
    static int parseAltitude(std::string_view text);

    // From the texts of a zone (absent ones parse as 0): an upper limit of 0
    // is 60000, one above ground 195000; a lower one above ground is 0. A
    // limit whose feet are not its text's leading number, and that is no
    // flight level or height above ground, is rounded to 100 ft and its text
    // becomes "%i ft".
    AirspaceLimits(const std::optional<std::string>& lower, const std::optional<std::string>& upper);

    int minAlt = 0, maxAlt = 0;
    std::string lower, upper;
};
