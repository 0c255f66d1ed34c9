// The unit choices of an aircraft ("profileUnits.json", root key "units"):
// fuel counted by mass or by volume (a branch group, each branch with its
// unit and, for volume, the fuel type) and the units of weights and arms.
#pragma once

#include "pelindor/aircraft/AircraftProfile.h"

class UnitsAircraftProfile : public AircraftProfile {
public:
    // Kilograms per pound.
    static constexpr double kKilogramsPerPound = 0.45359237;
    // Centimetres per inch.
    static constexpr double kCentimetresPerInch = 2.54;
    // Pounds of water per US gallon, which with the fuel's density gives the
    // kilograms of a gallon.
    static constexpr double kPoundsPerGallon = 8.34540445;

    // Empty, but the fuel types added after the first ones read as false.
    UnitsAircraftProfile();

    const char* className() const override;
    // Fuel by mass in kilograms, avgas, weights in kilograms, arms in centimetres.
    void writeDefaults(bool overwrite) override;

    // Changes the number in place between the chosen fuel unit and kilograms.
    void convertFuel(BaseNumber* number, bool toInternal);
    // Kilograms per unit of the chosen fuel unit (by the fuel type's density
    // for volumes).
    double kilogramsPerFuelUnit();
    bool isFuelByMass();
    // Kilograms per weight unit, centimetres per arm unit.
    double kilogramsPerWeightUnit();
    double centimetresPerArmUnit();
};
