// The weight-and-balance document of an aircraft ("profileWB.json", root key
// "WB"): empty weight and arm, maximum weights, the envelope and the load
// stations (seat rows, tanks, baggage areas, other items), each list with
// its template at entry 0. Stored in kilograms and centimetres; the screens
// convert it to the units of the linked units document while they edit.
#pragma once

#include "pelindor/aircraft/AircraftProfile.h"

class UnitsAircraftProfile;

class WBAircraftProfile : public AircraftProfile {
public:
    explicit WBAircraftProfile(bool inInternalUnits);
    // A working copy: the same units flag and units document, a deep copy of
    // the content and the same path.
    explicit WBAircraftProfile(const WBAircraftProfile* other);
    ~WBAircraftProfile() override;

    const char* className() const override;
    void writeDefaults(bool overwrite) override;
    // Each converts only from the other system of units, dropping the load
    // stations without an arm and the envelope points without arm or weight.
    void convertToInternalUnits() override;
    void convertToDisplayUnits() override;
    // The first missing datum in English, or null when the calculator can
    // work with the profile.
    BaseString* missingDataMessage() override;

    // Links (retains) the units document; needed before any conversion.
    void setUnitsProfile(UnitsAircraftProfile* units);
    UnitsAircraftProfile* unitsProfile() const { return units_; }
    bool inInternalUnits() const { return inInternalUnits_; }
    // The walks of a conversion without changing any number.
    void removeIncompleteEntries();

private:
    // Multiplies arms by `armFactor` and weights by `weightFactor` while it
    // drops incomplete entries (factors 1 only drop).
    void walkEntries(double armFactor, double weightFactor);
    void convertUnits(bool toInternal);

    UnitsAircraftProfile* units_ = nullptr;
    bool inInternalUnits_;
};
