/*
 * Collects fixes in time order, notes refused entries, and afterwards fills in speed and course
 * from neighbouring fixes. Readers call add and skip while reading and deriveMissingMotion at the
 * end.
 */
#include "platform/location/LocationTrack.h"

#include <cmath>
#include <numbers>

void LocationTrack::skip(std::size_t line, const std::string& reason)
{
    ++skipped;
    problems.push_back("line " + std::to_string(line) + ": " + reason);
}

void LocationTrack::add(Ref<CLLocation> fix, std::size_t line)
{
    // Equal times are kept; only an earlier one is refused.
    if (!fixes.empty() && fix->timestampSeconds() < fixes.back()->timestampSeconds()) {
        skip(line, "time runs backwards");
        return;
    }
    fixes.push_back(std::move(fix));
}

void LocationTrack::deriveMissingMotion()
{
    constexpr double kRadian = std::numbers::pi / 180;
    for (std::size_t i = 1; i < fixes.size(); ++i) {
        const CLLocation* from = fixes[i - 1].get();
        const CLLocation* to = fixes[i].get();
        const double elapsed = to->timestampSeconds() - from->timestampSeconds();
        // Equal timestamps would divide by zero, so such a fix keeps its unknown values.
        if ((to->speed() >= 0 && to->course() >= 0) || elapsed <= 0)
            continue;
        double speed = to->speed(), course = to->course();
        if (speed < 0)
            speed = from->distanceFromLocation(to) / elapsed;
        // Two fixes at the same place have no direction, so the course stays unknown.
        if (course < 0 && from->distanceFromLocation(to) > 0) {
            const double lat1 = from->coordinate().latitude * kRadian, lat2 = to->coordinate().latitude * kRadian;
            const double dLon = (to->coordinate().longitude - from->coordinate().longitude) * kRadian;
            const double y = std::sin(dLon) * std::cos(lat2);
            const double x = std::cos(lat1) * std::sin(lat2) - std::sin(lat1) * std::cos(lat2) * std::cos(dLon);
            // atan2 yields -180 to 180 degrees; this maps -90 to 270.
            course = std::fmod(std::atan2(y, x) / kRadian + 360, 360);
        }
        fixes[i] = CLLocation::locationWithCoordinate(to->coordinate(), to->altitude(), to->horizontalAccuracy(),
                                                      to->verticalAccuracy(), course, speed, to->timestampSeconds());
    }
}
