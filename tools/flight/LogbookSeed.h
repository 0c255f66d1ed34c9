#pragma once

#include <string>

// A logbook "logbook.sql" of made-up flights, written by the application's
// own logbook: flights in the month of `now` and the month before, and
// some in the year before, each remarked "Synthetic — not for navigation".
class LogbookSeed {
public:
    // The aerodromes flown: real identifiers of the demo region, or
    // invented ones (`synthetic`).
    static bool write(const std::string& path, double now, bool synthetic);
    // How many flights write stores.
    static int flightCount();
};
