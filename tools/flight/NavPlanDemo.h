// The loop of a flight plan as a navigation plan with a wind, written by the
// application's own writers into a device home: the ".nav" plan in
// Documents/navplans, and the same route beside it as GPX (with its ".wind").
#pragma once

#include <string>

#include "tools/flight/FlightPlan.h"

class NavPlanDemo {
public:
    static constexpr double kWindSpeed = 6.2;  // m/s
    static constexpr long long kWindFrom = 250;  // degrees true
    static constexpr double kCruiseSpeed = 55;  // m/s, the loop's

    // The plan's file name comes from `now` (seconds since 1970) by the plan
    // naming rule. The path of the ".nav" written, or "" on failure.
    static std::string write(const FlightPlan& plan, const std::string& home, double now);
};
