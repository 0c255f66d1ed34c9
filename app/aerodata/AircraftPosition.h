// AircraftPosition: where the waypoint lookups take the aircraft to be. The
// sensors hub builds on this area (for the magnetic variation), so it cannot
// be asked from here directly: it installs itself as the source when it is
// created. Without a source the aircraft is at 0°, 0°.
#pragma once

#include <functional>

class AircraftPosition {
public:
    // Fills latitude, longitude (degrees) and accuracy (metres); answers
    // whether the fix is valid.
    using Source = std::function<bool(double& latitude, double& longitude, double& accuracy)>;

    // Null removes the source. Thread-safe.
    static void setSource(Source source);
    // The source's position, whatever its validity; 0°, 0° without one.
    static void getLatitude(double& latitude, double& longitude, double& accuracy);
};
