#pragma once

#include <string_view>

#include "platform/location/LocationTrack.h"

// Reads a scripted track: one fix per line,
//     time,latitude,longitude,altitude,speed,course,horizontalAccuracy,verticalAccuracy
// (seconds since 1970, degrees, metres, m/s, degrees, metres, metres; −1 for
// a speed, course or accuracy the fix does not have). An optional first line
// naming the columns, empty lines and lines starting with "#" are left out;
// a line with another number of fields, a field that is not a number, a
// position off the globe or a time before the line above is passed over and
// counted.
class CSVTrackReader {
public:
    static LocationTrack readTrack(std::string_view text);
};
