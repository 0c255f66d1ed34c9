// AirspaceClassFilter: the airspace class codes, the bits of the class mask
// (setting "zonesFilteredMask") and the class and altitude test that both the
// area cache and the map's airspace list apply to zone records.
#pragma once

#include <cstdint>

enum AirspaceClassCode : int {
    AirspaceUnrecognised = 0,
    AirspaceClassA = 1,  // to class G = 7
    AirspaceClassG = 7,
    AirspaceClassZ = 8,
    AirspaceDanger = 16,
    AirspaceRestricted = 17,
    AirspaceProhibited = 18,
    AirspaceGliderProhibited = 19,
    AirspaceControlZone = 20,
    AirspaceTransponderMandatory = 21,
    AirspaceGliderArea = 22,
    AirspaceTemporarySegregated = 23,
    AirspaceTemporaryReserved = 24,
    AirspaceMilitary = 25,
    AirspaceRecreational = 26,
    AirspaceNatureReserve = 27,
    AirspaceFIR = 28,
};

// The altitude window of a filter run, feet.
struct AirspaceAltitudeWindow {
    bool everyAltitude = false;
    int bottom = 0, top = 0;
};

class AirspaceClassFilter {
public:
    // Classes C, D, danger, restricted, prohibited, CTR, TSA, TRA and
    // military: the one default of every component that writes the setting.
    static constexpr uint32_t kDefaultMask = 0x3970018;
    static constexpr uint32_t kGliderProhibitedBit = 1u << AirspaceGliderProhibited;
    // Keep every zone that begins below the window's top, however low.
    static constexpr uint32_t kUpToAltitudeBit = 0x20000000;
    // Airspace names are drawn on the map.
    static constexpr uint32_t kLabelsBit = 0x40000000;
    // Top of a private (route profile) window, and of unlimited zones.
    static constexpr int kCeiling = 60000;

    // Whether the class code's low byte selects a set bit of the mask (a low
    // byte of 32 or more never does).
    static bool classPasses(long long zoneClass, uint32_t mask);
    // altitudeFilter is the setting "zonesAlt": negative every altitude, 0
    // the current altitude, positive a fixed altitude. A private window is
    // 0 (-1000 with the up-to bit) to 60000 ft whatever the altitudes.
    static AirspaceAltitudeWindow window(uint32_t mask, int altitudeFilter, int currentAltitude,
                                         bool privateMode);
    // Class and altitude test of one zone: it passes when its class passes
    // and its vertical extent meets the window (edges included).
    static bool passes(long long zoneClass, long long minAltitude, long long maxAltitude, uint32_t mask,
                       const AirspaceAltitudeWindow& window);
};
