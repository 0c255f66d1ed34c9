// The units menu, the mass and distance screen and the fuel units screen as
// view models: their sections, check marks and choices, and the saved
// document; snapshots (aircraft-units-*.png, aircraft-fuel-*.png) go to the
// build folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/aircraft/AircraftScreenTestSupport.h"
#include "app/aircraft/ProfileFuelViewController.h"
#include "app/aircraft/ProfileMassDistanceViewController.h"
#include "app/aircraft/ProfileUnitsViewController.h"
#include "pelindor/aircraft/AircraftTestSupport.h"
#include "pelindor/aircraft/UnitsAircraftProfile.h"
#include "platform/testing/TemporaryFolder.h"
#include "platform/ui/UIDriver.h"
#include "qlx/core/BaseRef.h"

namespace {

using Rows = std::vector<std::string>;

class UnitsScreensTest : public AircraftScreenTest {
protected:
    UnitsScreensTest()
    {
        units = BaseRef<UnitsAircraftProfile>::adopt(new UnitsAircraftProfile());
        units->writeDefaults(true);
        units->setPath(BaseString::stringWithCString(file().c_str()));
        EXPECT_TRUE(units->save());
    }
    std::string file() const { return device.root() + "/profileUnits.json"; }

    BaseRef<UnitsAircraftProfile> units;
};

TEST_F(UnitsScreensTest, MenuOpensTheTwoUnitScreensOnTheSameDocument)
{
    auto menu = makeRef<ProfileUnitsViewController>();
    menu->setProfile(units.get());
    show(menu);
    UITableView* table = tableOf(menu.get());
    ASSERT_EQ(table->numberOfSections(), 2);
    EXPECT_EQ(rows(table, 0), Rows({"Weight & Arm"}));
    EXPECT_EQ(rows(table, 1), Rows({"Fuel"}));

    UIDriver::selectRow(table, 0, 0);
    auto* massDistance = dynamic_cast<ProfileMassDistanceViewController*>(navigation->topViewController());
    ASSERT_NE(massDistance, nullptr);
    EXPECT_EQ(massDistance->title()->text(), "Weight & Arm");
    EXPECT_EQ(massDistance->profile(), units.get());
    navigation->popViewControllerAnimated(false);

    UIDriver::selectRow(table, 1, 0);
    auto* fuel = dynamic_cast<ProfileFuelViewController*>(navigation->topViewController());
    ASSERT_NE(fuel, nullptr);
    EXPECT_EQ(fuel->title()->text(), "Fuel");
    EXPECT_EQ(table->indexPathForSelectedRow(), nullptr);
}

TEST_F(UnitsScreensTest, WeightAndArmChoicesAreSingleAndSavedOnLeaving)
{
    auto menu = makeRef<ProfileUnitsViewController>();
    menu->setProfile(units.get());
    show(menu);
    UIDriver::selectRow(tableOf(menu.get()), 0, 0);
    UIViewController* screen = navigation->topViewController();
    UITableView* table = tableOf(screen);
    ASSERT_EQ(table->numberOfSections(), 2);
    EXPECT_EQ(table->headerTitleForSection(0), "Arm");
    EXPECT_EQ(table->headerTitleForSection(1), "Weight");
    EXPECT_EQ(rows(table, 0), Rows({"Centimeters \u2713", "Inches"}));
    EXPECT_EQ(rows(table, 1), Rows({"Kilograms \u2713", "Pounds"}));

    UIDriver::selectRow(table, 0, 1);
    UIDriver::selectRow(table, 1, 1);
    EXPECT_EQ(rows(table, 0), Rows({"Centimeters", "Inches \u2713"}));
    EXPECT_EQ(rows(table, 1), Rows({"Kilograms", "Pounds \u2713"}));
    EXPECT_TRUE(units->boolAtPath("units.weightArm.arm.inches"));
    EXPECT_FALSE(units->boolAtPath("units.weightArm.arm.centimeters"));
    snapshot("units-weight-arm");

    EXPECT_EQ(TemporaryFolder::read(file()).find("\"inches\": true"), std::string::npos);
    navigation->popViewControllerAnimated(false);
    auto saved = BaseRef<UnitsAircraftProfile>::adopt(new UnitsAircraftProfile());
    saved->setPath(BaseString::stringWithCString(file().c_str()));
    ASSERT_TRUE(saved->load());
    EXPECT_TRUE(saved->boolAtPath("units.weightArm.arm.inches"));
    EXPECT_TRUE(saved->boolAtPath("units.weightArm.weight.lbs"));
}

TEST_F(UnitsScreensTest, FuelKindBringsItsGroups)
{
    auto screen = makeRef<ProfileFuelViewController>();
    screen->setProfile(units.get());
    show(screen);
    UITableView* table = tableOf(screen.get());
    ASSERT_EQ(table->numberOfSections(), 2);
    EXPECT_EQ(rows(table, 0), Rows({"Mass \u2713", "Volume"}));
    EXPECT_EQ(table->headerTitleForSection(1), "Unit");
    EXPECT_EQ(rows(table, 1), Rows({"Kilograms \u2713", "Pounds"}));

    UIDriver::selectRow(table, 0, 1);
    EXPECT_EQ(screen->masterKeyPath(), "volume");
    ASSERT_EQ(table->numberOfSections(), 3);
    EXPECT_EQ(rows(table, 0), Rows({"Mass", "Volume \u2713"}));
    EXPECT_EQ(rows(table, 1), Rows({"US gallons", "Liters \u2713"}));
    EXPECT_EQ(table->headerTitleForSection(2), "Fuel type");
    EXPECT_EQ(rows(table, 2), Rows({"AVGAS 100LL \u2713", "AVGAS UL91", "Jet A-1", "MOGAS", "MOGAS E10"}));

    UIDriver::selectRow(table, 2, 2);
    UIDriver::selectRow(table, 2, 2);
    EXPECT_EQ(rows(table, 2), Rows({"AVGAS 100LL", "AVGAS UL91", "Jet A-1 \u2713", "MOGAS", "MOGAS E10"}));
    UIDriver::selectRow(table, 1, 0);
    snapshot("fuel-volume");

    UIDriver::selectRow(table, 0, 0);
    EXPECT_EQ(table->numberOfSections(), 2);
    EXPECT_EQ(rows(table, 1), Rows({"Kilograms \u2713", "Pounds"}));
    // The other kind keeps its choices.
    EXPECT_TRUE(units->boolAtPath("units.fuel.volume.1_unit.gallons"));
    EXPECT_TRUE(units->boolAtPath("units.fuel.volume.2_type.jet"));
}

TEST_F(UnitsScreensTest, RowsNameTheirKeyPaths)
{
    setFlag(units.get(), "units.fuel.mass.~selected", false);
    setFlag(units.get(), "units.fuel.volume.~selected", true);
    auto fuel = makeRef<ProfileFuelViewController>();
    fuel->setProfile(units.get());
    auto massDistance = makeRef<ProfileMassDistanceViewController>();
    massDistance->setProfile(units.get());
    show(fuel);
    EXPECT_EQ(tableOf(fuel.get())->numberOfSections(), fuel->_numberOfSections());
    EXPECT_EQ(fuel->_keyForSection(0), "");
    EXPECT_EQ(fuel->_keyForSection(2), "2_type");
    EXPECT_EQ(massDistance->_keyForSection(1), "weight");

    const struct {
        bool onFuel;
        long section;
        long row;
        const char* keyPath;
    } cases[] = {
        {true, 0, 1, "units.fuel.volume.~selected"},
        {true, 1, 0, "units.fuel.volume.1_unit.gallons"},
        {true, 2, 2, "units.fuel.volume.2_type.jet"},
        {true, 2, 5, ""},
        {false, 0, 1, "units.weightArm.arm.inches"},
        {false, 1, 0, "units.weightArm.weight.kgs"},
        {false, 1, -1, ""},
    };
    for (const auto& c : cases) {
        Ref<NSIndexPath> path = NSIndexPath::indexPathForRow(c.row, c.section);
        EXPECT_EQ(c.onFuel ? fuel->_keyPathForIndexPath(path.get()) : massDistance->_keyPathForIndexPath(path.get()),
                  c.keyPath)
            << c.section << "/" << c.row;
    }
}

TEST_F(UnitsScreensTest, WithoutAChosenKindOnlyTheKindsShow)
{
    setFlag(units.get(), "units.fuel.mass.~selected", false);
    auto screen = makeRef<ProfileFuelViewController>();
    screen->setProfile(units.get());
    show(screen);
    UITableView* table = tableOf(screen.get());
    EXPECT_EQ(screen->masterKeyPath(), "");
    ASSERT_EQ(table->numberOfSections(), 1);
    EXPECT_EQ(rows(table, 0), Rows({"Mass", "Volume"}));
    UIDriver::selectRow(table, 0, 0);
    EXPECT_EQ(table->numberOfSections(), 2);
    EXPECT_EQ(rows(table, 0), Rows({"Mass \u2713", "Volume"}));
}

} // namespace
