#include "pelindor/aircraft/WBCalculation.h"

#include <gtest/gtest.h>

#include <string>

#include "pelindor/aircraft/AircraftTestSupport.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/testing/BaseStringText.h"

namespace {

struct Units {
    bool pounds = false;
    bool inches = false;
    bool byVolume = false;
    bool gallons = false;
};

// A complete profile in internal units, a units document and a calculation on
// a working copy converted to display units, as the calculator makes them.
class WBCalculationTest : public ::testing::Test {
protected:
    void make(Units chosen)
    {
        units = BaseRef<UnitsAircraftProfile>::adopt(new UnitsAircraftProfile());
        units->writeDefaults(true);
        setFlag(units.get(), "units.weightArm.weight.lbs", chosen.pounds);
        setFlag(units.get(), "units.weightArm.weight.kgs", !chosen.pounds);
        setFlag(units.get(), "units.weightArm.arm.inches", chosen.inches);
        setFlag(units.get(), "units.weightArm.arm.centimeters", !chosen.inches);
        setFlag(units.get(), "units.fuel.mass.~selected", !chosen.byVolume);
        setFlag(units.get(), "units.fuel.volume.~selected", chosen.byVolume);
        setFlag(units.get(), "units.fuel.volume.1_unit.gallons", chosen.gallons);
        setFlag(units.get(), "units.fuel.volume.1_unit.liters", !chosen.gallons);
        profile = BaseRef<WBAircraftProfile>::adopt(new WBAircraftProfile(true));
        fillCompleteProfile(profile.get());
        profile->setUnitsProfile(units.get());
        auto copy = BaseRef<WBAircraftProfile>::adopt(new WBAircraftProfile(profile.get()));
        copy->removeIncompleteEntries();
        copy->convertToDisplayUnits();
        calc = BaseRef<WBCalculation>::adopt(new WBCalculation(copy.get(), units.get()));
        calc->convertToDisplayUnits();
    }
    // A load typed into the calculation, as its input cell writes it.
    void load(const std::string& keyPath, double value)
    {
        auto* number = new BaseNumber(value);
        EXPECT_GE(calc->setValueForKeyPath(number, baseString(keyPath.c_str()), nullptr, 1), 0) << keyPath;
        BaseObject::release(number);
    }

    BaseAutoreleasePool pool;
    BaseRef<UnitsAircraftProfile> units;
    BaseRef<WBAircraftProfile> profile;
    BaseRef<WBCalculation> calc;
};

TEST_F(WBCalculationTest, LoadsMirrorTheProfileStationsUnset)
{
    make({});
    auto* seats = dynamic_cast<BaseArray*>(calc->valueForKeyPath(baseString("WB.weightsLocations.1_seats")));
    ASSERT_NE(seats, nullptr);
    ASSERT_EQ(seats->count(), 1u);
    EXPECT_EQ(static_cast<BaseArray*>(seats->objectAtIndex(0))->count(), 2u);
    EXPECT_EQ(textOf(dynamic_cast<BaseString*>(calc->valueForKeyPath(baseString("WB.weightsLocations.1_seats.0.1.~tag")))),
              "Passenger");
    EXPECT_EQ(BaseObject::doubleFromObject(calc->valueForKeyPath(baseString("WB.weightsLocations.2_fuel.0.volume")), 0),
              AircraftProfile::kUnsetMark);
    EXPECT_NE(calc->valueForKeyPath(baseString("WB.weightsLocations.3_baggage.0.weight")), nullptr);
    EXPECT_EQ(calc->valueForKeyPath(baseString("WB.weightsLocations.4_misc.0")), nullptr);
}

// The figures for the aircraft of the fixture (empty 600 kg at 100 cm, seats
// and baggage as loaded, one tank at 150 cm), in the units shown.
TEST_F(WBCalculationTest, FiguresInEachSystemOfUnits)
{
    constexpr double lb = 0.45359237;
    constexpr double in = 2.54;
    struct Case {
        const char* name;
        Units units;
        double pilot, fuel;  // loads as typed, in display units
        double zeroFuelWeight, zeroFuelArm, takeOffWeight, takeOffArm;
    };
    const Case cases[] = {
        {"kilograms, no fuel", {}, 80, AircraftProfile::kUnsetMark, 680, 69600.0 / 680, 680, 69600.0 / 680},
        {"litres of avgas", {false, false, true, false}, 80, 100, 680, 69600.0 / 680, 752.1, 80415.0 / 752.1},
        {"pounds", {true, false, true, false}, 80 / lb, 100, 680 / lb, 69600.0 / 680, 752.1 / lb, 80415.0 / 752.1},
        {"pounds and inches", {true, true, true, false}, 80 / lb, 100, 680 / lb, 69600.0 / 680 / in, 752.1 / lb,
         80415.0 / 752.1 / in},
        {"fuel by mass", {}, 80, 72.1, 680, 69600.0 / 680, 752.1, 80415.0 / 752.1},
        {"US gallons", {false, false, true, true}, 80, 100 / (8.34540445 * lb), 680, 69600.0 / 680, 752.1,
         80415.0 / 752.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(c.units);
        load("WB.weightsLocations.1_seats.0.0.weight", c.pilot);
        load("WB.weightsLocations.2_fuel.0.volume", c.fuel);
        calc->compute();
        EXPECT_NEAR(calc->zeroFuelWeight(), c.zeroFuelWeight, 1e-3);
        EXPECT_NEAR(calc->zeroFuelArm(), c.zeroFuelArm, 1e-3);
        EXPECT_NEAR(calc->takeOffWeight(), c.takeOffWeight, 1e-3);
        EXPECT_NEAR(calc->takeOffArm(), c.takeOffArm, 1e-3);
        EXPECT_TRUE(calc->isTakeOffWeightWithinLimit());
        EXPECT_TRUE(calc->isZeroFuelWeightWithinLimit());
        EXPECT_TRUE(calc->isTakeOffInsideEnvelope());
        EXPECT_TRUE(calc->isZeroFuelInsideEnvelope());
    }
}

TEST_F(WBCalculationTest, LimitsAndEnvelope)
{
    make({});
    // Exactly the maximum take-off weight is outside the limit.
    load("WB.weightsLocations.1_seats.0.0.weight", 100);
    load("WB.weightsLocations.1_seats.0.1.weight", 100);
    load("WB.weightsLocations.3_baggage.0.weight", 100);
    load("WB.weightsLocations.2_fuel.0.volume", 100);
    calc->compute();
    EXPECT_FLOAT_EQ(calc->takeOffWeight(), 1000);
    EXPECT_FALSE(calc->isTakeOffWeightWithinLimit());
    EXPECT_TRUE(calc->isZeroFuelWeightWithinLimit());

    // Within the weights but the centre of gravity far aft: outside the envelope.
    make({});
    load("WB.weightsLocations.3_baggage.0.weight", 300);
    calc->compute();
    EXPECT_NEAR(calc->zeroFuelArm(), (60000.0 + 60000) / 900, 1e-3);
    EXPECT_TRUE(calc->isTakeOffWeightWithinLimit());
    EXPECT_FALSE(calc->isTakeOffInsideEnvelope());
    EXPECT_FALSE(calc->isZeroFuelInsideEnvelope());
}

TEST_F(WBCalculationTest, LoadsSurviveARoundTripThroughInternalUnits)
{
    make({true, true, true, true});
    load("WB.weightsLocations.1_seats.0.0.weight", 176);
    load("WB.weightsLocations.2_fuel.0.volume", 20);
    calc->convertToInternalUnits();
    EXPECT_TRUE(calc->inInternalUnits());
    EXPECT_NEAR(BaseObject::doubleFromObject(calc->valueForKeyPath(baseString("WB.weightsLocations.1_seats.0.0.weight")), 0),
                176 * 0.45359237, 1e-9);
    EXPECT_NEAR(BaseObject::doubleFromObject(calc->valueForKeyPath(baseString("WB.weightsLocations.2_fuel.0.volume")), 0),
                20 * 0.721 * 8.34540445 * 0.45359237, 1e-9);
    // In internal units the figures come out in kilograms and centimetres.
    calc->compute();
    EXPECT_NEAR(calc->zeroFuelWeight(), 600 + 176 * 0.45359237, 1e-3);
    calc->convertToDisplayUnits();
    EXPECT_NEAR(BaseObject::doubleFromObject(calc->valueForKeyPath(baseString("WB.weightsLocations.1_seats.0.0.weight")), 0),
                176, 1e-9);
    EXPECT_NEAR(BaseObject::doubleFromObject(calc->valueForKeyPath(baseString("WB.weightsLocations.2_fuel.0.volume")), 0),
                20, 1e-9);
    // The unset loads stay unset.
    EXPECT_EQ(BaseObject::doubleFromObject(calc->valueForKeyPath(baseString("WB.weightsLocations.3_baggage.0.weight")), 0),
              AircraftProfile::kUnsetMark);
}

TEST_F(WBCalculationTest, NothingLoadedAndNoEnvelope)
{
    auto units = BaseRef<UnitsAircraftProfile>::adopt(new UnitsAircraftProfile());
    units->writeDefaults(true);
    auto empty = BaseRef<WBAircraftProfile>::adopt(new WBAircraftProfile(true));
    empty->writeDefaults(true);
    empty->setUnitsProfile(units.get());
    setNumber(empty.get(), "WB.empty.weight", 0);
    setNumber(empty.get(), "WB.empty.arm", 0);
    auto calculation = BaseRef<WBCalculation>::adopt(new WBCalculation(empty.get(), units.get()));
    calculation->compute();
    EXPECT_EQ(calculation->zeroFuelWeight(), 0);
    EXPECT_EQ(calculation->takeOffArm(), 0);
    EXPECT_FALSE(calculation->isTakeOffInsideEnvelope());
    EXPECT_TRUE(calculation->envelopePoints().empty());
}

} // namespace
