#include "pelindor/aircraft/UnitsAircraftProfile.h"

#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"

namespace {

struct DefaultChoice {
    const char* keyPath;
    bool value;
};

constexpr DefaultChoice kDefaults[] = {
    {"units.fuel.mass.~selected", true},
    {"units.fuel.volume.~selected", false},
    {"units.fuel.mass.1_unit.lbs", false},
    {"units.fuel.mass.1_unit.kgs", true},
    {"units.fuel.volume.1_unit.gallons", false},
    {"units.fuel.volume.1_unit.liters", true},
    {"units.fuel.volume.2_type.avgas", true},
    {"units.fuel.volume.2_type.avgasUL91", false},
    {"units.fuel.volume.2_type.mogas", false},
    {"units.fuel.volume.2_type.mogasE10", false},
    {"units.fuel.volume.2_type.jet", false},
    {"units.weightArm.weight.lbs", false},
    {"units.weightArm.weight.kgs", true},
    {"units.weightArm.arm.inches", false},
    {"units.weightArm.arm.centimeters", true},
};

// Kilograms per litre, in the order of precedence of the types.
struct FuelDensity {
    const char* keyPath;
    double kilogramsPerLitre;
};

constexpr FuelDensity kDensities[] = {
    {"units.fuel.volume.2_type.avgas", 0.721},
    {"units.fuel.volume.2_type.avgasUL91", 0.715},
    {"units.fuel.volume.2_type.mogas", 0.735},
    {"units.fuel.volume.2_type.mogasE10", 0.7404},
};
constexpr double kJetKilogramsPerLitre = 0.804;

} // namespace

UnitsAircraftProfile::UnitsAircraftProfile()
{
    for (const char* keyPath : {"units.fuel.volume.2_type.avgasUL91", "units.fuel.volume.2_type.mogas",
                                "units.fuel.volume.2_type.mogasE10"}) {
        auto* no = new BaseNumber(false);
        setDefault(no, keyPath, false);
        release(no);
    }
}

const char* UnitsAircraftProfile::className() const { return "UnitsAircraftProfile"; }

void UnitsAircraftProfile::writeDefaults(bool overwrite)
{
    for (const DefaultChoice& choice : kDefaults) {
        auto* value = new BaseNumber(choice.value);
        setDefault(value, choice.keyPath, overwrite);
        release(value);
    }
}

bool UnitsAircraftProfile::isFuelByMass() { return boolAtPath("units.fuel.mass.~selected"); }

double UnitsAircraftProfile::kilogramsPerFuelUnit()
{
    BaseCollectionLocker locker(this);
    if (isFuelByMass())
        return boolAtPath("units.fuel.mass.1_unit.lbs") ? kKilogramsPerPound : 1.0;
    double perLitre = kJetKilogramsPerLitre;
    for (const FuelDensity& density : kDensities)
        if (boolAtPath(density.keyPath)) {
            perLitre = density.kilogramsPerLitre;
            break;
        }
    if (boolAtPath("units.fuel.volume.1_unit.gallons"))
        return perLitre * kPoundsPerGallon * kKilogramsPerPound;
    return perLitre;
}

void UnitsAircraftProfile::convertFuel(BaseNumber* number, bool toInternal)
{
    if (!number)
        return;
    const double perUnit = kilogramsPerFuelUnit();
    number->setDouble(toInternal ? number->doubleValue() * perUnit : number->doubleValue() / perUnit);
}

double UnitsAircraftProfile::kilogramsPerWeightUnit()
{
    return boolAtPath("units.weightArm.weight.lbs") ? kKilogramsPerPound : 1.0;
}

double UnitsAircraftProfile::centimetresPerArmUnit()
{
    return boolAtPath("units.weightArm.arm.inches") ? kCentimetresPerInch : 1.0;
}
