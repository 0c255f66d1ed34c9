// What every track reader owes any bytes it reads: each entry it passes over
// counted with its reason, and only fixes on the globe, in time order where
// the format is a timed track.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "platform/location/LocationTrack.h"

enum class TrackOrder { Timed, Any };

inline void checkLocationTrack(const LocationTrack& track, TrackOrder order)
{
    if (track.problems.size() != track.skipped)
        std::abort();
    for (std::size_t i = 0; i < track.fixes.size(); ++i) {
        const CLLocation* fix = track.fixes[i].get();
        if (!(std::fabs(fix->coordinate().latitude) <= 90) || !(std::fabs(fix->coordinate().longitude) <= 180) ||
            !std::isfinite(fix->timestampSeconds()))
            std::abort();
        if (order == TrackOrder::Timed && i > 0 && fix->timestampSeconds() < track.fixes[i - 1]->timestampSeconds())
            std::abort();
    }
}
