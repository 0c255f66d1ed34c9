#pragma once

#include <string>

// Writes the demo aircraft: one synthetic aircraft folder in the aircraft
// list folder, made through the application's own documents (general data
// with the "ACFT" symbol, units, a weight-and-balance profile with its
// envelope and load stations, the ATC profile) and a drawn picture, and
// makes it the default aircraft of the device's settings.
class DemoAircraftWriter {
public:
    static constexpr char kCallsign[] = "HB-DMO";

    // The folder written, or an empty text (with the reason on the
    // diagnostic output) when it cannot be.
    static std::string write(const std::string& listFolder);
};
