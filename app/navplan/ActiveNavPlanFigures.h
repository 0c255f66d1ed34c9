// The live figures of the route being flown, one dictionary per waypoint:
// distance, bearing and time from the aircraft to the waypoint flown to, and
// distance, course, heading and time of every later leg, every time being the
// distance from the aircraft along the route over the ground speed. The
// route screen rebuilds them at every position fix. Main thread.
#pragma once

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/Ref.h"

class ActiveNavPlanFigures {
public:
    // The keys of a waypoint's dictionary.
    static constexpr char kIdentKey[] = "IDENT";
    static constexpr char kNameKey[] = "NAME";
    static constexpr char kSymbolKey[] = "SYMBOL";
    static constexpr char kDistanceKey[] = "DIST";
    static constexpr char kAccumulatedDistanceKey[] = "ACCDIST";
    static constexpr char kCourseKey[] = "CRS";
    static constexpr char kHeadingKey[] = "HDG";
    static constexpr char kBearingKey[] = "BRG";
    static constexpr char kTimeKey[] = "ETE";

    // What the aircraft gives at this fix: its distance (metres) and bearing
    // (degrees) to the current waypoint, and its ground speed in whole m/s.
    struct Aircraft {
        double distanceToCurrent = 0;
        double bearingToCurrent = 0;
        int groundspeed = 0;
    };
    // What the route is flown with: the cruise speed (m/s), the plan's wind as
    // whole m/s from whole degrees, and magnetic or true angles.
    struct Flight {
        double airspeed = 0;
        int windSpeed = 0;
        int windFrom = 0;
        bool magnetic = true;
    };

    ActiveNavPlanFigures();

    // One dictionary per waypoint after an update; kept between updates.
    NSMutableArray* computedLegs() const noexcept { return computedLegs_.get(); }
    // Forgets the dictionaries, so that the next update builds them anew.
    void clear();
    // The figures for the waypoints of `legs` with `current` the index of
    // the waypoint flown to. Nothing for no waypoints.
    void update(const NSArray* legs, long current, const Aircraft& aircraft, const Flight& flight);
    // Seconds from the aircraft to the last waypoint at the last update; -1
    // when there is none (no current waypoint, or no ground speed).
    double remainingTime() const noexcept { return remainingTime_; }

private:
    void rebuild(const NSArray* legs);

    Ref<NSMutableArray> computedLegs_;
    double remainingTime_ = -1;
};
