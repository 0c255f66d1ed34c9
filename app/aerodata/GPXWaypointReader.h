// GPXWaypointReader: the waypoints of a GPX file (1.0 or 1.1): every "wpt"
// element directly under the root "gpx", with its "lon" and "lat" attributes
// and the texts of its "name", "desc", "sym" and "ele" children, as written.
// The XML reader underneath never loads a DTD or an external entity.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NSData.h"

class GPXWaypointReader {
public:
    struct Point {
        std::string longitude, latitude;
        std::optional<std::string> name, desc, sym, ele;
    };

    // The points in document order; none when the bytes are no well-formed
    // XML document.
    static std::optional<std::vector<Point>> read(const NSData* bytes);
};
