// Invented airspaces over the demo region (SyntheticAirspaces::kRegion),
// written as one OpenAir file and its TNP twin that together use every line
// form the two grammars know: every OpenAir class token, every limit form,
// AT, DP, DA, DB, DC, V X= and V D= both ways, comments, decimal minutes and
// fractional seconds, a circular FIR; TITLE, TYPE and CLASS before and after
// their TITLE, TOPS, BASE, POINT, CIRCLE, CLOCKWISE and ANTI-CLOCKWISE. Every
// zone is named "… (synthetic, not for navigation)". Zones whose class TNP
// cannot say are written there with a TYPE it does not know, so that format
// drops them.
#pragma once

#include <string>
#include <vector>

class SyntheticAirspaces {
public:
    struct Zone {
        std::string name;
        // The class code the OpenAir file gives it; -1 when the TNP twin drops it.
        int openAirClass;
        int tnpClass;
    };

    struct Files {
        std::string openAir, tnp;
        std::vector<Zone> zones;
    };

    // Degrees east and north.
    struct Region {
        double west, east, south, north;
    };
    // Where every zone lies: around the demo map and the loop flown from
    // Nice along the coast to Sanremo and back.
    static constexpr Region kRegion {6.90, 8.10, 43.30, 44.20};

    // Every line form once at least: 0 writes the set that covers them, N
    // writes N zones cycling through it across the region (for load tests),
    // with only the limit forms other OpenAir readers share.
    static Files make(int size);

    // Imports the OpenAir file into a new airspace database at
    // `databasePath` (an older file there is replaced) and records the bake
    // timestamp. False with `error` set when the file or the database fails.
    static bool writeDatabase(const std::string& openAirPath, const std::string& databasePath, double bakeTimestamp,
                              std::string& error);
};
