#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/terrain_package/Surfaces.h"

// Where a scripted flight starts and ends.
struct Aerodrome {
    std::string name;
    std::string identifier;              // four letters
    double latitude = 0, longitude = 0;  // the runway's landing threshold, degrees
    double elevation = 0;                // metres
    double runwayHeading = 0;            // landing direction, degrees true; take-off goes the other way
    double runwayLength = 0;             // metres
};

// A loop flight from an aerodrome and back to it: the aerodrome, the turning
// points of the loop as offsets from the aerodrome (kilometres north, east),
// and the ground below.
struct FlightPlan {
    struct Offset {
        double north, east;  // kilometres
    };

    Aerodrome aerodrome;
    std::vector<Offset> circuit;
    Surface terrain;

    // The demo region (7 to 8 E, 43.5 to 44 N): from Nice, a loop over the
    // sea along the coast to Sanremo's longitude and back, over the demo
    // packages' relief (land and sea alike, so never below their ground).
    static FlightPlan demo();
    // An invented aerodrome on a hilly surface of its own, flown the same loop.
    static FlightPlan synthetic();

    // The position of an offset from the aerodrome: latitude, longitude in degrees.
    std::pair<double, double> positionOf(const Offset& offset) const;
};
