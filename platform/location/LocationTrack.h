#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/foundation/Ref.h"
#include "platform/location/CLLocation.h"

// The fixes a reader took from a log, a track or a script, in time order, and
// what it passed over: how many entries and, for each, where and why.
class LocationTrack {
public:
    std::vector<Ref<CLLocation>> fixes;
    std::size_t skipped = 0;
    std::vector<std::string> problems;  // "line 12: wrong checksum"

    // Counts one entry passed over at `line` (1-based) for `reason`.
    void skip(std::size_t line, const std::string& reason);
    // Adds `fix` unless it is earlier than the last one, which counts as a skip.
    void add(Ref<CLLocation> fix, std::size_t line);
    // Gives fixes without a speed or a course the ones of the way from the fix before.
    void deriveMissingMotion();
};
