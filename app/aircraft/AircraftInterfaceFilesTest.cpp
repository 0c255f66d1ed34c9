// Every text the aircraft screens look up has an English entry: the keys they
// name themselves, the keys of the documents they show (read from fresh
// documents and a calculation over them, not from a copy that could drift)
// and the facade's unit texts in every unit choice.
#include "app/aircraft/AircraftInterfaceFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "app/aircraft/Aircraft.h"
#include "app/aircraft/ProfileTree.h"
#include "pelindor/aircraft/AircraftInfo.h"
#include "pelindor/aircraft/AircraftTestSupport.h"
#include "pelindor/aircraft/WBCalculation.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/NSBundle.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseRef.h"
#include "qlx/localisation/BaseLocalizationManager.h"
#include "qlx/storage/StoragePaths.h"

namespace {

// Every dictionary key anywhere in the tree.
void collectKeys(BaseObject* value, std::set<std::string>& keys)
{
    if (auto* dictionary = dynamic_cast<BaseDictionary*>(value)) {
        BaseArray* names = dictionary->allKeys();
        for (size_t i = 0; i < names->count(); ++i) {
            auto* key = dynamic_cast<BaseString*>(names->objectAtIndex(i));
            keys.insert(std::string(key->view()));
            collectKeys(dictionary->objectForKey(key), keys);
        }
    } else if (auto* list = dynamic_cast<BaseArray*>(value)) {
        for (size_t i = 0; i < list->count(); ++i)
            collectKeys(list->objectAtIndex(i), keys);
    }
}

bool hasEnglishText(const std::string& key)
{
    const auto missing = NSString::stringWithUTF8String("\x01missing");
    return NSBundle::mainBundle()
               ->localizedStringForKey(NSString::stringWithUTF8String(key.c_str()).get(), missing.get(), "")
               ->text() != missing->text();
}

class AircraftInterfaceFilesTest : public ::testing::Test {
protected:
    AircraftInterfaceFilesTest()
    {
        std::filesystem::create_directories(device.home() + "/tmp");
        StoragePaths::setTempPath(BaseString::stringWithCString((device.home() + "/tmp").c_str()));
    }
    ~AircraftInterfaceFilesTest() override { StoragePaths::setTempPath(nullptr); }

    BaseAutoreleasePool pool;
    TemporaryDevice device;
};

TEST_F(AircraftInterfaceFilesTest, EveryBundleTextOfTheScreensHasAnEnglishEntry)
{
    std::set<std::string> keys;
    for (const std::string& key : AircraftInterfaceFiles::screenTextKeys())
        keys.insert(key);

    auto units = BaseRef<UnitsAircraftProfile>::adopt(new UnitsAircraftProfile());
    units->writeDefaults(true);
    auto wb = BaseRef<WBAircraftProfile>::adopt(new WBAircraftProfile(true));
    fillCompleteProfile(wb.get());
    wb->setUnitsProfile(units.get());
    auto calc = BaseRef<WBCalculation>::adopt(new WBCalculation(wb.get(), units.get()));
    for (BaseObject* tree : {ProfileTree::valueAt(units.get(), "units"), ProfileTree::valueAt(wb.get(), "WB"),
                             ProfileTree::valueAt(calc.get(), "WB")})
        collectKeys(tree, keys);
    // The chosen kind's marker stands for the kinds' own section; it is never a row.
    keys.erase("~selected");
    EXPECT_TRUE(keys.count("volume")) << "the calculation's fuel loads were not read";

    Ref<Aircraft> aircraft = Aircraft::temporaryAircraft();
    ASSERT_TRUE(aircraft);
    AircraftInfo* info = aircraft->aircraftInfo();
    for (bool byMass : {true, false})
        for (bool imperial : {true, false}) {
            UnitsAircraftProfile* chosen = info->unitsProfile();
            setFlag(chosen, "units.fuel.mass.~selected", byMass);
            setFlag(chosen, "units.fuel.volume.~selected", !byMass);
            setFlag(chosen, "units.fuel.mass.1_unit.lbs", imperial);
            setFlag(chosen, "units.fuel.mass.1_unit.kgs", !imperial);
            setFlag(chosen, "units.fuel.volume.1_unit.gallons", imperial);
            setFlag(chosen, "units.fuel.volume.1_unit.liters", !imperial);
            setFlag(chosen, "units.weightArm.weight.lbs", imperial);
            setFlag(chosen, "units.weightArm.weight.kgs", !imperial);
            setFlag(chosen, "units.weightArm.arm.inches", imperial);
            setFlag(chosen, "units.weightArm.arm.centimeters", !imperial);
            for (const char* key : {info->fuelUnitText(), info->fuelFlowUnitKey(), info->weightUnitText(),
                                    info->armUnitText()})
                keys.insert(key);
        }

    for (const std::string& key : keys)
        EXPECT_TRUE(hasEnglishText(key)) << "no English text for \"" << key << "\"";
}

TEST_F(AircraftInterfaceFilesTest, UnitTextsFollowTheChosenUnits)
{
    auto units = BaseRef<UnitsAircraftProfile>::adopt(new UnitsAircraftProfile());
    units->writeDefaults(true);
    struct Case {
        bool pounds, inches, byMass, gallons;
        const char *weight, *arm, *fuel;
    };
    for (const Case& c : {Case{false, false, true, false, "kg", "cm", "kg"}, Case{true, true, true, false, "lb", "in", "lb"},
                          Case{false, true, false, true, "kg", "in", "gal"}, Case{true, false, false, false, "lb", "cm", "l"}}) {
        setFlag(units.get(), "units.weightArm.weight.lbs", c.pounds);
        setFlag(units.get(), "units.weightArm.arm.inches", c.inches);
        setFlag(units.get(), "units.fuel.mass.~selected", c.byMass);
        setFlag(units.get(), "units.fuel.mass.1_unit.lbs", c.pounds);
        setFlag(units.get(), "units.fuel.volume.1_unit.gallons", c.gallons);
        EXPECT_EQ(AircraftInterfaceFiles::weightUnit(units.get())->text(), c.weight);
        EXPECT_EQ(AircraftInterfaceFiles::armUnit(units.get())->text(), c.arm);
        EXPECT_EQ(AircraftInterfaceFiles::fuelUnit(units.get())->text(), c.fuel);
    }
}

TEST_F(AircraftInterfaceFilesTest, EveryDictionaryTextHasAnEnglishEntryWithItsPlaceholders)
{
    const std::string path = NSBundle::mainBundle()->resourcePath()->text() + "/diclangen.json";
    BaseDictionary* file = BaseLocalizationManager::loadDictionaryFile(BaseString::stringWithCString(path.c_str()));
    ASSERT_NE(file, nullptr) << path;
    auto* english = dynamic_cast<BaseDictionary*>(file->objectForKey(BaseString::constantString("en")));
    ASSERT_NE(english, nullptr);
    for (const std::string& key : AircraftInterfaceFiles::dictionaryTextKeys())
        EXPECT_NE(dynamic_cast<BaseString*>(english->objectForKey(BaseString::stringWithCString(key.c_str()))), nullptr)
            << "no English text for \"" << key << "\"";

    // The alerts fill in the aircraft's name (and the missing data) in order.
    auto placeholders = [&](const char* key) {
        auto* text = dynamic_cast<BaseString*>(english->objectForKey(BaseString::stringWithCString(key)));
        std::string body = text ? std::string(text->view()) : "";
        size_t count = 0;
        for (size_t at = body.find("%@"); at != std::string::npos; at = body.find("%@", at + 2))
            ++count;
        return count;
    };
    EXPECT_EQ(placeholders(AircraftInterfaceFiles::kProfileIncompleteMsg), 2u);
    EXPECT_EQ(placeholders(AircraftInterfaceFiles::kProfileInvalid), 1u);
}

}  // namespace
