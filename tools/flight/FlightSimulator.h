#pragma once

#include <vector>

#include "tools/flight/FlightPlan.h"

// One moment of a scripted flight.
struct FlightSample {
    double time;                 // seconds since 1970
    double latitude, longitude;  // degrees
    double altitude;             // metres
    double speed;                // ground speed, m/s (no wind: also the airspeed)
    double course;               // degrees true, [0, 360)
    double verticalSpeed;        // m/s
    double turnRate;             // heading change, rad/s, positive to the right
    double acceleration;         // along the track, m/s²
    double bank;                 // rad, right wing down positive: tan φ = v·ω/g in the air
    double pitch;                // rad, nose up positive: the flight path angle
    double rollRate, pitchRate;  // rad/s
    bool onGround;
};

// Flies a plan: parked, taxi to the runway, take-off roll, climb, the loop
// at cruise altitude (turns at rate one), descent, a 3° final approach,
// landing roll, taxi back and parked again. Standard-rate turns, no wind.
class FlightSimulator {
public:
    // Samples every `step` seconds from `startTime`.
    static std::vector<FlightSample> fly(const FlightPlan& plan, double startTime, double step);
    // The cruise altitude the plan gets: 600 m over the highest terrain
    // along the loop, at least 900 m over the aerodrome, in whole hundreds.
    static double cruiseAltitude(const FlightPlan& plan);
};
