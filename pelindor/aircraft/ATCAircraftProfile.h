// The aircraft's own share of an ICAO flight plan ("profileATC.json", root
// key "flightPlan"): type, wake turbulence category, equipment and the
// survival data, in the group and field shape of the flight-plan form, so
// that one form screen and one set of field checks serve both.
#pragma once

#include "pelindor/aircraft/AircraftProfile.h"

class ATCAircraftProfile : public AircraftProfile {
public:
    ATCAircraftProfile() = default;

    const char* className() const override;
    // Writes the whole form with its defaults, whatever the flag.
    void writeDefaults(bool overwrite) override;
};
