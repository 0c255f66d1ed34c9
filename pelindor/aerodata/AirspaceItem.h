// An airspace as the OpenAir and TNP grammars read it: its texts and the raw
// elements of its outline, in file order. The import turns the elements into
// drawing records.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct OutlineElement {
    enum class Kind { point, arcByAngles, arcByEndPoints, circle };

    Kind kind = Kind::point;
    // The point itself, or the centre of an arc or a circle (degrees, north
    // and east positive). Arcs and circles carry the centre and the direction
    // in force on their line, so a later change cannot move them.
    double lat = 0, lon = 0;
    // Arc by end points: its start and end (degrees).
    double slat = 0, slon = 0, elat = 0, elon = 0;
    // Arc by angles: bearings clockwise from true north (degrees).
    double sAngle = 0, eAngle = 0;
    // Arc by angles: metres; circle: nautical miles.
    double radius = 0;
    bool clockwise = true;
};

struct AirspaceItem {
    std::optional<std::string> name;
    // The class code of the zone records (0 unrecognised).
    std::optional<int> airspaceClass;
    // The limits as written, trimmed.
    std::optional<std::string> upper, lower;
    std::optional<double> labelLat, labelLon;
    std::vector<OutlineElement> polygon;
};
