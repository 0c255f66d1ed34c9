// The weight-and-balance calculator and its result screen as view models:
// loads typed into the calculation, the figures with their marks, the
// warnings, units, and what drops the loads; the configuration screen's way
// in. Snapshots (aircraft-wb-calc-*.png) go to the build folder.
#include "app/aircraft/WBCalcViewController.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/aircraft/Aircraft.h"
#include "app/aircraft/AircraftScreenTestSupport.h"
#include "app/aircraft/ProfileTree.h"
#include "app/aircraft/ProfileWBViewController.h"
#include "app/aircraft/WBEnvelopeViewController.h"
#include "kit/ui/UITextInputCell.h"
#include "pelindor/aircraft/AircraftTestSupport.h"
#include "pelindor/aircraft/WBCalculation.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIDriver.h"
#include "qlx/storage/StoragePaths.h"

namespace {

using Rows = std::vector<std::string>;

class WBCalcViewControllerTest : public AircraftScreenTest {
protected:
    WBCalcViewControllerTest()
    {
        // The project's texts, with pictures of its own for the marks.
        const std::string texts = NSBundle::mainBundle()->pathForResource("Localizable.strings");
        const std::string resources = device.useOwnResources();
        std::filesystem::copy_file(texts, resources + "/Localizable.strings");
        for (const char* mark : {"checkmark_green", "closeButton"})
            EXPECT_TRUE(UIImage::imageWithSize(CGSizeMake(8, 8))->writePNG(resources + "/" + mark + ".png"));
        StoragePaths::setTempPath(BaseString::stringWithCString(device.root().c_str()));
        Aircraft::setAircraftListPath(nsString(device.root() + "/list"));
        makeAircraft("HB-ABC");
        Aircraft::setDefaultAircraft(nsString("HB-ABC").get());
        // The default aircraft as every screen sees it.
        aircraft = Aircraft::getDefaultAircraft();
        configuration = makeRef<UIViewController>();
        show(configuration);
    }
    ~WBCalcViewControllerTest() override
    {
        navigation.reset();
        Aircraft::setDefaultAircraft(nullptr);
        Aircraft::setAircraftListPath(nullptr);
        StoragePaths::setTempPath(nullptr);
    }
    Ref<Aircraft> makeAircraft(const char* callsign)
    {
        Ref<Aircraft> made = Aircraft::temporaryAircraft();
        made->setIdentifier(nsString(callsign).get());
        fillCompleteProfile(made->wbProfile());
        // A station whose arm was never entered.
        setText(made->wbProfile(), "WB.weightsLocations.4_misc.1.~tag", "Never placed");
        EXPECT_TRUE(made->commitChangesToStorage());
        made->saveAircraft();
        return made;
    }
    // A calculator of its own at the root of a navigation stack, on screen,
    // as the application shows it.
    WBCalcViewController* open()
    {
        calculator = makeRef<WBCalcViewController>();
        show(calculator);
        return calculator.get();
    }
    UIViewController* top() { return navigation->topViewController(); }
    UITableView* table() { return tableOf(top()); }
    UITextInputCell* input(long section, long row)
    {
        table()->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(row, section).get());
        return dynamic_cast<UITextInputCell*>(table()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, section).get()));
    }
    void type(long section, long row, const std::string& text)
    {
        UITextInputCell* cell = input(section, row);
        ASSERT_NE(cell, nullptr);
        ASSERT_TRUE(UIDriver::tap(cell->textField()));
        cell->textField()->setText(nullptr);
        ASSERT_TRUE(UIDriver::type(text));
        ASSERT_TRUE(UIDriver::pressReturn());
    }
    // Loads the pilot and the tank from the root.
    void load(const std::string& pilot, const std::string& fuel)
    {
        UIDriver::selectRow(table(), 0, 0);
        type(0, 0, pilot);
        navigation->popViewControllerAnimated(false);
        UIDriver::selectRow(table(), 1, 0);
        type(0, 0, fuel);
        navigation->popViewControllerAnimated(false);
    }
    WBEnvelopeViewController* calculate()
    {
        calculator->calculateButton()->tap();
        return dynamic_cast<WBEnvelopeViewController*>(top());
    }
    // Result rows as "text [mark]".
    Rows results(WBEnvelopeViewController* result, long section)
    {
        Rows texts;
        for (long row = 0; row < 2; ++row) {
            result->tableView()->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(row, section).get());
            UITableViewCell* cell = result->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, section).get());
            UIImage* mark = cell->imageView()->image();
            texts.push_back(cell->textLabel()->text()->text() + " [" + (mark ? mark->name() : "") + "]");
        }
        return texts;
    }
    Rows alerts()
    {
        Rows messages;
        for (const Ref<UIAlertView>& alert : AlertPresenter::sharedPresenter()->shownAlerts())
            messages.push_back(alert->title()->text() + ": " + (alert->message() ? alert->message()->text() : ""));
        return messages;
    }

    Ref<Aircraft> aircraft;
    Ref<UIViewController> configuration;
    Ref<WBCalcViewController> calculator;
};

TEST_F(WBCalcViewControllerTest, RootListsTheStationsWithTheirLabels)
{
    open();
    ASSERT_EQ(table()->numberOfSections(), 3);
    EXPECT_EQ(table()->headerTitleForSection(0), "Seats");
    EXPECT_EQ(rows(table(), 0), Rows({"Row 1"}));
    EXPECT_EQ(rows(table(), 1), Rows({"Main tank"}));
    EXPECT_EQ(rows(table(), 2), Rows({"Baggage"}));
    ASSERT_NE(top()->navigationItem()->rightBarButtonItem(), nullptr);

    UIDriver::selectRow(table(), 0, 0);
    EXPECT_EQ(top()->title()->text(), "Row 1");
    ASSERT_EQ(table()->numberOfSections(), 2);
    EXPECT_EQ(table()->headerTitleForSection(0), "Pilot");
    EXPECT_EQ(table()->headerTitleForSection(1), "Passenger");
    EXPECT_EQ(input(0, 0)->label()->text()->text(), "Weight");
    EXPECT_EQ(input(0, 0)->postfix()->text()->text(), "kg");
    EXPECT_EQ(input(0, 0)->textField()->text()->text(), "");
    type(0, 0, "80");
    EXPECT_EQ(BaseObject::doubleFromObject(
                  ProfileTree::valueAt(calculator->calc(), "WB.weightsLocations.1_seats.0.0.weight"), 0),
              80);
    navigation->popViewControllerAnimated(false);
    UIDriver::selectRow(table(), 1, 0);
    EXPECT_EQ(input(0, 0)->label()->text()->text(), "Volume");
    EXPECT_EQ(input(0, 0)->postfix()->text()->text(), "kg");
}

TEST_F(WBCalcViewControllerTest, ResultWithinLimitsAndEnvelope)
{
    open();
    load("80", "72.1");
    WBEnvelopeViewController* result = calculate();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->title()->text(), "Calculation: HB-ABC");
    EXPECT_EQ(results(result, 0), Rows({"CG: 106.92 cm [checkmark_green]",
                                        "Weight: 752.10 kg [checkmark_green]"}));
    EXPECT_EQ(results(result, 1), Rows({"CG: 102.35 cm [checkmark_green]",
                                        "Weight: 680.00 kg [checkmark_green]"}));
    EXPECT_TRUE(alerts().empty());
    EXPECT_EQ(result->verticalAxisLabel()->text()->text(), "Loaded Aircraft Weight, kg");
    EXPECT_EQ(result->horizontalAxisLabel()->text()->text(), "Arm, cm Aft of Datum");
    EXPECT_EQ(result->armStep(), 3);
    EXPECT_EQ(result->weightStep(), 50);
    ASSERT_NE(result->graphView()->image(), nullptr);
    snapshot("wb-calc-result");

    // Back at the calculator the loads are still there.
    navigation->popViewControllerAnimated(false);
    UIDriver::selectRow(table(), 0, 0);
    EXPECT_EQ(input(0, 0)->textField()->text()->text(), "80");
}

TEST_F(WBCalcViewControllerTest, WarningsForWeightAndBalance)
{
    open();
    // Exactly the maximum take-off weight: outside the limit.
    load("180", "220");
    UIDriver::selectRow(table(), 2, 0);
    type(0, 0, "0");
    navigation->popViewControllerAnimated(false);
    WBEnvelopeViewController* result = calculate();
    EXPECT_EQ(results(result, 0)[1], "Weight: 1000.00 kg [closeButton]");
    EXPECT_EQ(alerts(), Rows({"Warning!: Aircraft weight is outside limits!"}));
    navigation->popViewControllerAnimated(false);
    AlertPresenter::sharedPresenter()->reset();

    // Within the weights, but the baggage puts the centre of gravity far aft.
    load("0", "0");
    UIDriver::selectRow(table(), 2, 0);
    type(0, 0, "300");
    navigation->popViewControllerAnimated(false);
    result = calculate();
    EXPECT_EQ(results(result, 0), Rows({"CG: 133.33 cm [closeButton]",
                                        "Weight: 900.00 kg [checkmark_green]"}));
    EXPECT_EQ(results(result, 1)[1], "Weight: 900.00 kg [checkmark_green]");
    EXPECT_EQ(alerts(), Rows({"Warning!: Aircraft is not balanced!"}));
    snapshot("wb-calc-outside");
}

TEST_F(WBCalcViewControllerTest, PoundsInchesAndGallons)
{
    aircraft->setWeightUnit(true);
    aircraft->setArmUnit(true);
    aircraft->setFuelVolumetric(true);
    aircraft->setFuelVolumeUnit(true);
    ASSERT_TRUE(aircraft->commitChangesToStorage());
    open();
    UIDriver::selectRow(table(), 1, 0);
    EXPECT_EQ(input(0, 0)->postfix()->text()->text(), "gal");
    navigation->popViewControllerAnimated(false);
    WBEnvelopeViewController* result = calculate();
    EXPECT_EQ(result->verticalAxisLabel()->text()->text(), "Loaded Aircraft Weight, lb");
    EXPECT_EQ(result->horizontalAxisLabel()->text()->text(), "Arm, in Aft of Datum");
    EXPECT_EQ(result->weightStep(), 100);
    EXPECT_EQ(result->armStep(), 1);
    EXPECT_EQ(results(result, 1)[1], "Weight: " + std::to_string(600 / 0.45359237).substr(0, 7) + " lb [checkmark_green]");
}

// The profile screens live on another tab: the user goes there and comes back.
TEST_F(WBCalcViewControllerTest, OpeningTheDefaultProfileDropsTheLoadsAnotherDoesNot)
{
    // Saving an aircraft tells that the current one changed, which drops the
    // loads: the other aircraft is there before the loads are typed.
    Ref<Aircraft> other = makeAircraft("D-EFGH");
    open();
    load("80", "20");
    auto visit = [&](Aircraft* owner) {
        auto screen = makeRef<ProfileWBViewController>();
        screen->setWbProfile(owner->wbProfile(), owner->unitsProfile());
        window->setRootViewController(makeRef<UINavigationController>(screen));
        window->setRootViewController(navigation);
    };
    WBCalculation* before = calculator->calc();
    visit(other.get());
    EXPECT_EQ(calculator->calc(), before);
    UIDriver::selectRow(table(), 0, 0);
    EXPECT_EQ(input(0, 0)->textField()->text()->text(), "80");
    navigation->popViewControllerAnimated(false);

    visit(aircraft.get());
    ASSERT_NE(calculator->calc(), nullptr);
    UIDriver::selectRow(table(), 0, 0);
    EXPECT_EQ(input(0, 0)->textField()->text()->text(), "");
}

TEST_F(WBCalcViewControllerTest, TheConfigurationOpensItOnlyForACompleteProfile)
{
    WBCalcViewController::openFromConfiguration(configuration.get());
    EXPECT_EQ(top(), WBCalcViewController::sharedController());
    EXPECT_EQ(top()->title()->text(), "W&B: HB-ABC");
    EXPECT_TRUE(alerts().empty());
    navigation->popToRootViewControllerAnimated(false);

    setNumber(aircraft->wbProfile(), "WB.empty.arm", AircraftProfile::kUnsetMark);
    WBCalcViewController::openFromConfiguration(configuration.get());
    EXPECT_EQ(top(), configuration.get());
    EXPECT_EQ(alerts(), Rows({"Warning: The weight-and-balance profile of HB-ABC is incomplete: empty arm not filled."}));
    AlertPresenter::sharedPresenter()->reset();

    Aircraft::setDefaultAircraft(nullptr);
    WBCalcViewController::openFromConfiguration(configuration.get());
    EXPECT_EQ(alerts(), Rows({"Warning: No default aircraft is set. Choose one in the aircraft list first."}));
}

} // namespace
