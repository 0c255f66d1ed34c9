#pragma once

#include <optional>
#include <string_view>

#include "platform/location/LocationTrack.h"

// Reads the points of the tracks of a GPX document (1.0 or 1.1) as fixes:
// position, "ele", "time", and where present "hdop", "vdop" and GPX 1.0's
// "speed" and "course"; a fix without speed or course gets those of the way
// from the point before. A point without a readable position or time is
// passed over and counted. A document cut short keeps the points before the
// cut (counted as one entry passed over); one that is no GPX at all gives none.
class GPXTrackReader {
public:
    static LocationTrack readTrack(std::string_view text);

    // "2013-05-04T09:12:40Z", with an optional fraction and offset, as seconds since 1970.
    static std::optional<double> timeFromText(std::string_view text);
};
