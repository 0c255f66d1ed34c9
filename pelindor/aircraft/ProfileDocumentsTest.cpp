#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "pelindor/aircraft/ATCAircraftProfile.h"
#include "pelindor/aircraft/AircraftProfile.h"
#include "pelindor/aircraft/AircraftTestSupport.h"
#include "pelindor/aircraft/UnitsAircraftProfile.h"
#include "pelindor/aircraft/WBAircraftProfile.h"
#include "platform/testing/BuildFolders.h"
#include "platform/testing/TemporaryFolder.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseRef.h"
#include "qlx/testing/BaseStringText.h"

namespace {

class ProfileDocumentsTest : public ::testing::Test {
protected:
    // A units document with its defaults, then the choices given.
    BaseRef<UnitsAircraftProfile> units(bool pounds, bool inches)
    {
        auto made = BaseRef<UnitsAircraftProfile>::adopt(new UnitsAircraftProfile());
        made->writeDefaults(true);
        setFlag(made.get(), "units.weightArm.weight.lbs", pounds);
        setFlag(made.get(), "units.weightArm.weight.kgs", !pounds);
        setFlag(made.get(), "units.weightArm.arm.inches", inches);
        setFlag(made.get(), "units.weightArm.arm.centimeters", !inches);
        return made;
    }

    BaseAutoreleasePool pool;
    TemporaryFolder folder {"pelindor-profiles"};
};

// The defaults of each document, saved and read back by python3's JSON reader,
// against the golden documents.
TEST_F(ProfileDocumentsTest, DefaultsMatchTheGoldenDocuments)
{
    if (!havePython())
        GTEST_SKIP() << "python3 is not installed";
    struct Case {
        AircraftProfile* document;
        const char* golden;
    };
    auto* wb = new WBAircraftProfile(true);
    const Case cases[] = {
        {new AircraftProfile(), "profileGeneral.json"},
        {new UnitsAircraftProfile(), "profileUnits.json"},
        {wb, "profileWB.json"},
        {new ATCAircraftProfile(), "profileATC.json"},
    };
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const Case& c : cases) {
        c.document->writeDefaults(true);
        c.document->setPath(baseString(folder.file(c.golden).c_str()));
        EXPECT_TRUE(c.document->save()) << c.golden;
        pairs.emplace_back(folder.file(c.golden), (BuildFolders::source() / "pelindor/aircraft/testdata").string() + "/" + c.golden);
        BaseObject::release(c.document);
    }
    const int different = firstDifferentJson(pairs);
    ASSERT_GE(different, 0);
    EXPECT_EQ(different, 0) << cases[different > 0 ? different - 1 : 0].golden << " differs:\n"
                            << TemporaryFolder::read(pairs[different > 0 ? different - 1 : 0].first);
}

TEST_F(ProfileDocumentsTest, DefaultsFillOnlyMissingKeysUnlessOverwriting)
{
    auto profile = BaseRef<UnitsAircraftProfile>::adopt(new UnitsAircraftProfile());
    profile->writeDefaults(true);
    setFlag(profile.get(), "units.weightArm.weight.lbs", true);
    profile->writeDefaults(false);
    EXPECT_TRUE(profile->boolAtPath("units.weightArm.weight.lbs"));
    profile->writeDefaults(true);
    EXPECT_FALSE(profile->boolAtPath("units.weightArm.weight.lbs"));
}

TEST_F(ProfileDocumentsTest, FuelConvertsByTheChosenUnitAndDensity)
{
    struct Case {
        const char* name;
        bool byMass, pounds, gallons;
        const char* type;
        double kilogramsPerUnit;
    };
    const Case cases[] = {
        {"kilograms", true, false, false, nullptr, 1.0},
        {"pounds", true, true, false, nullptr, 0.45359237},
        {"litres of avgas", false, false, false, "avgas", 0.721},
        {"litres of avgas UL91", false, false, false, "avgasUL91", 0.715},
        {"litres of mogas", false, false, false, "mogas", 0.735},
        {"litres of mogas E10", false, false, false, "mogasE10", 0.7404},
        {"litres of jet fuel", false, false, false, "jet", 0.804},
        {"gallons of avgas", false, false, true, "avgas", 0.721 * 8.34540445 * 0.45359237},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto profile = BaseRef<UnitsAircraftProfile>::adopt(new UnitsAircraftProfile());
        profile->writeDefaults(true);
        setFlag(profile.get(), "units.fuel.mass.~selected", c.byMass);
        setFlag(profile.get(), "units.fuel.volume.~selected", !c.byMass);
        setFlag(profile.get(), "units.fuel.mass.1_unit.lbs", c.pounds);
        setFlag(profile.get(), "units.fuel.volume.1_unit.gallons", c.gallons);
        if (c.type) {
            for (const char* type : {"avgas", "avgasUL91", "mogas", "mogasE10", "jet"})
                setFlag(profile.get(), std::string("units.fuel.volume.2_type.") + type,
                        std::string(type) == c.type);
        }
        auto number = BaseRef<BaseNumber>::adopt(new BaseNumber(10.0));
        profile->convertFuel(number.get(), true);
        EXPECT_NEAR(number->doubleValue(), 10 * c.kilogramsPerUnit, 1e-9);
        profile->convertFuel(number.get(), false);
        EXPECT_NEAR(number->doubleValue(), 10.0, 1e-9);
    }
    // 10 US gallons of avgas, worked out by hand.
    auto profile = units(false, false);
    setFlag(profile.get(), "units.fuel.mass.~selected", false);
    setFlag(profile.get(), "units.fuel.volume.1_unit.gallons", true);
    auto tenGallons = BaseRef<BaseNumber>::adopt(new BaseNumber(10.0));
    profile->convertFuel(tenGallons.get(), true);
    EXPECT_NEAR(tenGallons->doubleValue(), 27.293, 0.001);
}

TEST_F(ProfileDocumentsTest, WeightsAndArmsConvertBothWaysAndOnlyOnce)
{
    auto unitChoices = units(true, true);
    auto wb = BaseRef<WBAircraftProfile>::adopt(new WBAircraftProfile(true));
    fillCompleteProfile(wb.get());
    setNumber(wb.get(), "WB.empty.weight", 453.59237);
    setNumber(wb.get(), "WB.empty.arm", 254);
    wb->setUnitsProfile(unitChoices.get());

    wb->convertToDisplayUnits();
    wb->convertToDisplayUnits();
    EXPECT_FALSE(wb->inInternalUnits());
    EXPECT_NEAR(numberAt(wb.get(), "WB.empty.weight"), 1000, 1e-9);
    EXPECT_NEAR(numberAt(wb.get(), "WB.empty.arm"), 100, 1e-9);
    EXPECT_NEAR(numberAt(wb.get(), "WB.limits.maxWeight.takeOffWeight"), 1000 / 0.45359237, 1e-9);
    EXPECT_NEAR(numberAt(wb.get(), "WB.limits.envelope.1.arm"), 80 / 2.54, 1e-9);
    EXPECT_NEAR(numberAt(wb.get(), "WB.weightsLocations.2_fuel.1.arm"), 150 / 2.54, 1e-9);
    // Templates keep the unset mark.
    EXPECT_EQ(numberAt(wb.get(), "WB.limits.envelope.0.arm"), AircraftProfile::kUnsetMark);
    EXPECT_EQ(numberAt(wb.get(), "WB.weightsLocations.1_seats.1.0.arm"), AircraftProfile::kUnsetMark);

    wb->convertToInternalUnits();
    wb->convertToInternalUnits();
    EXPECT_NEAR(numberAt(wb.get(), "WB.empty.weight"), 453.59237, 1e-9);
    EXPECT_NEAR(numberAt(wb.get(), "WB.empty.arm"), 254, 1e-9);
    EXPECT_NEAR(numberAt(wb.get(), "WB.limits.envelope.3.weight"), 1000, 1e-9);
    EXPECT_NEAR(numberAt(wb.get(), "WB.weightsLocations.1_seats.1.2.arm"), 120, 1e-9);
}

TEST_F(ProfileDocumentsTest, ConversionDropsIncompleteEntries)
{
    auto unitChoices = units(false, false);
    auto wb = BaseRef<WBAircraftProfile>::adopt(new WBAircraftProfile(true));
    fillCompleteProfile(wb.get());
    // A second seat row whose only seat has no arm, a tank with an empty arm,
    // an envelope point without weight.
    setNumber(wb.get(), "WB.weightsLocations.1_seats.2.0.arm", AircraftProfile::kUnsetMark);
    setNumber(wb.get(), "WB.weightsLocations.1_seats.2.1.arm", AircraftProfile::kUnsetMark);
    setText(wb.get(), "WB.weightsLocations.2_fuel.2.arm", "");
    setNumber(wb.get(), "WB.limits.envelope.5.arm", 100);
    setNumber(wb.get(), "WB.limits.envelope.5.weight", AircraftProfile::kUnsetMark);
    wb->setUnitsProfile(unitChoices.get());

    wb->convertToDisplayUnits();
    auto count = [&](const char* keyPath) {
        return static_cast<const BaseArray*>(wb->valueAtPath(keyPath))->count();
    };
    EXPECT_EQ(count("WB.weightsLocations.1_seats"), 2u);
    EXPECT_EQ(count("WB.weightsLocations.1_seats.1"), 3u);
    EXPECT_EQ(count("WB.weightsLocations.2_fuel"), 2u);
    EXPECT_EQ(count("WB.limits.envelope"), 5u);

    // The clean-up alone drops the same without converting.
    setNumber(wb.get(), "WB.weightsLocations.3_baggage.2.arm", AircraftProfile::kUnsetMark);
    wb->removeIncompleteEntries();
    EXPECT_EQ(count("WB.weightsLocations.3_baggage"), 2u);
}

TEST_F(ProfileDocumentsTest, CompletenessNamesTheFirstMissingDatum)
{
    struct Case {
        const char* name;
        void (*spoil)(WBAircraftProfile*);
        const char* message;
    };
    const Case cases[] = {
        {"complete", [](WBAircraftProfile*) {}, nullptr},
        {"three envelope points",
         [](WBAircraftProfile* wb) { (void)wb->setValueForKeyPath(nullptr, baseString("WB.limits.envelope.4"), nullptr, 0); },
         "envelope must have at least 4 points"},
        {"empty arm", [](WBAircraftProfile* wb) { setNumber(wb, "WB.empty.arm", AircraftProfile::kUnsetMark); },
         "empty arm not filled"},
        {"empty weight as text", [](WBAircraftProfile* wb) { setText(wb, "WB.empty.weight", "600"); },
         "empty weight not filled"},
        {"take-off limit",
         [](WBAircraftProfile* wb) { setNumber(wb, "WB.limits.maxWeight.takeOffWeight", AircraftProfile::kUnsetMark); },
         "max takeoff weight not specified"},
        {"landing limit",
         [](WBAircraftProfile* wb) { setNumber(wb, "WB.limits.maxWeight.landingWeight", AircraftProfile::kUnsetMark); },
         "max landing weight not specified"},
        {"no seat row",
         [](WBAircraftProfile* wb) {
             (void)wb->setValueForKeyPath(nullptr, baseString("WB.weightsLocations.1_seats.1"), nullptr, 0);
         },
         "no seat arm data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto wb = BaseRef<WBAircraftProfile>::adopt(new WBAircraftProfile(true));
        fillCompleteProfile(wb.get());
        c.spoil(wb.get());
        BaseString* message = wb->missingDataMessage();
        EXPECT_EQ(textOf(message), c.message ? c.message : "<null>");
    }
}

TEST_F(ProfileDocumentsTest, LoadingNamesTheCallSignAfterTheFolderAndDropsStrayGeneralEntries)
{
    std::filesystem::create_directories(folder.file("HB-ABC"));
    TemporaryFolder::write(folder.file("HB-ABC/profileGeneral.json"), R"({"general": {"callsign": "XYZ"}})");
    TemporaryFolder::write(folder.file("HB-ABC/profileUnits.json"), R"({"general": {"callsign": "XYZ"}, "units": {}})");

    auto general = BaseRef<AircraftProfile>::adopt(new AircraftProfile());
    general->setPath(baseString(folder.file("HB-ABC/profileGeneral.json").c_str()));
    ASSERT_TRUE(general->load());
    EXPECT_EQ(textOf(static_cast<BaseString*>(general->valueAtPath("general.callsign"))), "HB-ABC");

    auto unitChoices = BaseRef<UnitsAircraftProfile>::adopt(new UnitsAircraftProfile());
    unitChoices->setPath(baseString(folder.file("HB-ABC/profileUnits.json").c_str()));
    ASSERT_TRUE(unitChoices->load());
    EXPECT_EQ(unitChoices->valueAtPath("general"), nullptr);
    EXPECT_NE(unitChoices->valueAtPath("units"), nullptr);
}

TEST_F(ProfileDocumentsTest, WorkingCopyIsDeepAndEqualityComparesContent)
{
    auto unitChoices = units(false, false);
    auto wb = BaseRef<WBAircraftProfile>::adopt(new WBAircraftProfile(true));
    fillCompleteProfile(wb.get());
    wb->setUnitsProfile(unitChoices.get());
    wb->setPath(baseString(folder.file("profileWB.json").c_str()));

    auto copy = BaseRef<WBAircraftProfile>::adopt(new WBAircraftProfile(wb.get()));
    EXPECT_TRUE(BaseObject::areEqual(wb.get(), copy.get()));
    EXPECT_EQ(copy->unitsProfile(), unitChoices.get());
    EXPECT_EQ(textOf(copy->path()), folder.file("profileWB.json"));
    setNumber(copy.get(), "WB.empty.weight", 700);
    EXPECT_EQ(numberAt(wb.get(), "WB.empty.weight"), 600);
    EXPECT_FALSE(BaseObject::areEqual(wb.get(), copy.get()));
}

TEST_F(ProfileDocumentsTest, NewUnitsDocumentHoldsTheLaterFuelTypes)
{
    auto profile = BaseRef<UnitsAircraftProfile>::adopt(new UnitsAircraftProfile());
    for (const char* type : {"avgasUL91", "mogas", "mogasE10"}) {
        auto* flag = dynamic_cast<BaseNumber*>(profile->valueAtPath((std::string("units.fuel.volume.2_type.") + type).c_str()));
        ASSERT_NE(flag, nullptr) << type;
        EXPECT_FALSE(flag->boolValue());
    }
}

} // namespace
