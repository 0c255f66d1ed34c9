// The weight-and-balance profile screen as a view model: each level's
// sections and rows, adding and deleting entries, units and saving; a
// snapshot (aircraft-wb-profile-*.png) goes to the build folder.
#include "app/aircraft/ProfileWBViewController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/aircraft/Aircraft.h"
#include "app/aircraft/AircraftScreenTestSupport.h"
#include "app/aircraft/ProfileTree.h"
#include "kit/ui/UITextInputCell.h"
#include "pelindor/aircraft/AircraftTestSupport.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/testing/TemporaryFolder.h"
#include "platform/ui/UIDriver.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseRef.h"
#include "qlx/storage/StoragePaths.h"
#include "qlx/testing/BaseStringText.h"

namespace {

using Rows = std::vector<std::string>;

class ProfileWBViewControllerTest : public AircraftScreenTest {
protected:
    ProfileWBViewControllerTest()
    {
        units = BaseRef<UnitsAircraftProfile>::adopt(new UnitsAircraftProfile());
        units->writeDefaults(true);
        wb = BaseRef<WBAircraftProfile>::adopt(new WBAircraftProfile(true));
        wb->writeDefaults(true);
        wb->setPath(BaseString::stringWithCString(file().c_str()));
        EXPECT_TRUE(wb->save());
        show(makeRef<UIViewController>());
    }
    std::string file() const { return device.root() + "/profileWB.json"; }

    ProfileWBViewController* openRoot()
    {
        auto root = makeRef<ProfileWBViewController>();
        root->setWbProfile(wb.get(), units.get());
        navigation->pushViewController(root, false);
        return root.get();
    }
    ProfileWBViewController* top() { return dynamic_cast<ProfileWBViewController*>(navigation->topViewController()); }
    UITableView* table() { return tableOf(top()); }
    // Texts of a section: input cells as "label=value unit", others by their text.
    Rows section(long index)
    {
        Rows texts;
        for (long row = 0; row < table()->numberOfRowsInSection(index); ++row) {
            table()->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(row, index).get());
            UITableViewCell* cell = table()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, index).get());
            if (auto* input = dynamic_cast<UITextInputCell*>(cell)) {
                NSString* value = input->textField()->text();
                NSString* unit = input->postfix()->text();
                texts.push_back(input->label()->text()->text() + "=" + (value ? value->text() : "") +
                                (unit && !unit->text().empty() ? " " + unit->text() : ""));
            } else {
                texts.push_back(rowText(table(), index, row));
            }
        }
        return texts;
    }
    void type(long sectionIndex, long row, const std::string& text)
    {
        table()->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(row, sectionIndex).get());
        auto* input = dynamic_cast<UITextInputCell*>(
            table()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, sectionIndex).get()));
        ASSERT_NE(input, nullptr);
        ASSERT_TRUE(UIDriver::tap(input->textField()));
        input->textField()->setText(nullptr);
        ASSERT_TRUE(UIDriver::type(text));
        ASSERT_TRUE(UIDriver::pressReturn());
    }
    long entries(const char* keyPath)
    {
        return static_cast<long>(static_cast<BaseArray*>(wb->valueAtPath(keyPath))->count());
    }

    BaseRef<UnitsAircraftProfile> units;
    BaseRef<WBAircraftProfile> wb;
};

TEST_F(ProfileWBViewControllerTest, RootShowsTheThreeSectionsInTheChosenUnits)
{
    setNumber(wb.get(), "WB.empty.weight", 453.59237);
    setNumber(wb.get(), "WB.empty.arm", 254);
    openRoot();
    ASSERT_EQ(table()->numberOfSections(), 3);
    EXPECT_EQ(table()->headerTitleForSection(0), "Empty aircraft");
    EXPECT_EQ(table()->headerTitleForSection(1), "Limits");
    EXPECT_EQ(table()->headerTitleForSection(2), "Load stations");
    EXPECT_EQ(section(0), Rows({"Arm=254 cm", "Weight=453.592 kg"}));
    EXPECT_EQ(section(1), Rows({"Envelope", "Maximum weights"}));
    EXPECT_EQ(section(2), Rows({"Seats", "Fuel tanks", "Baggage", "Other items"}));
    snapshot("wb-profile-root");

    UIDriver::selectRow(table(), 1, 1);
    EXPECT_EQ(top()->title()->text(), "Maximum weights");
    EXPECT_EQ(section(0), Rows({"Landing weight= kg", "Take-off weight= kg"}));
}

TEST_F(ProfileWBViewControllerTest, PoundsAndInchesAreShownAndStoredBack)
{
    setNumber(wb.get(), "WB.empty.weight", 453.59237);
    setNumber(wb.get(), "WB.empty.arm", 254);
    setFlag(units.get(), "units.weightArm.weight.lbs", true);
    setFlag(units.get(), "units.weightArm.arm.inches", true);
    openRoot();
    EXPECT_EQ(section(0), Rows({"Arm=100 in", "Weight=1,000 lb"}));

    // Into "limits" and back saves nothing; back from the root saves once.
    UIDriver::selectRow(table(), 1, 0);
    navigation->popViewControllerAnimated(false);
    EXPECT_EQ(TemporaryFolder::read(file()).find("453.59237"), std::string::npos);
    EXPECT_FALSE(wb->inInternalUnits());
    type(0, 0, "110");
    navigation->popViewControllerAnimated(false);
    EXPECT_TRUE(wb->inInternalUnits());
    auto saved = BaseRef<WBAircraftProfile>::adopt(new WBAircraftProfile(true));
    saved->setPath(BaseString::stringWithCString(file().c_str()));
    ASSERT_TRUE(saved->load());
    EXPECT_NEAR(numberAt(saved.get(), "WB.empty.arm"), 279.4, 1e-9);
    EXPECT_NEAR(numberAt(saved.get(), "WB.empty.weight"), 453.59237, 1e-9);

    // The next opening shows the chosen units again.
    openRoot();
    EXPECT_EQ(section(0), Rows({"Arm=110 in", "Weight=1,000 lb"}));
}

TEST_F(ProfileWBViewControllerTest, EnvelopePointsAreAddedFromTheTemplateAndDeleted)
{
    openRoot();
    UIDriver::selectRow(table(), 1, 0);
    EXPECT_EQ(top()->title()->text(), "Envelope");
    ASSERT_EQ(table()->numberOfSections(), 1);
    EXPECT_EQ(section(0), Rows({"Add"}));

    UIDriver::selectRow(table(), 0, 0);
    ASSERT_EQ(table()->numberOfSections(), 2);
    EXPECT_EQ(section(0), Rows({"Arm= cm", "Weight= kg"}));
    EXPECT_EQ(section(1), Rows({"Add"}));
    for (int point = 0; point < 3; ++point)
        UIDriver::selectRow(table(), table()->numberOfSections() - 1, 0);
    EXPECT_EQ(entries("WB.limits.envelope"), 5);
    for (long point = 0; point < 4; ++point) {
        type(point, 0, std::to_string(80 + point * 10));
        type(point, 1, std::to_string(500 + point * 100));
    }
    snapshot("wb-profile-envelope");

    ASSERT_NE(top()->navigationItem()->rightBarButtonItem(), nullptr);
    top()->navigationItem()->rightBarButtonItem()->tap();
    EXPECT_EQ(top()->tableView_editingStyleForRowAtIndexPath(table(), NSIndexPath::indexPathForRow(1, 1).get()),
              UITableViewCellEditingStyleNone);
    EXPECT_EQ(top()->tableView_editingStyleForRowAtIndexPath(table(), NSIndexPath::indexPathForRow(0, 4).get()),
              UITableViewCellEditingStyleNone);
    ASSERT_TRUE(table()->userDeleteRow(NSIndexPath::indexPathForRow(0, 1).get()));
    EXPECT_EQ(table()->numberOfSections(), 4);
    EXPECT_EQ(section(1), Rows({"Arm=100 cm", "Weight=700 kg"}));
    EXPECT_EQ(section(3), Rows({"Add"}));
}

TEST_F(ProfileWBViewControllerTest, IncompleteEntriesAreGoneAfterSaving)
{
    openRoot();
    UIDriver::selectRow(table(), 1, 0);
    UIDriver::selectRow(table(), 0, 0);
    type(0, 0, "90");
    navigation->popViewControllerAnimated(false);
    navigation->popViewControllerAnimated(false);
    EXPECT_EQ(entries("WB.limits.envelope"), 1);
    openRoot();
    UIDriver::selectRow(table(), 1, 0);
    EXPECT_EQ(section(0), Rows({"Add"}));
}

TEST_F(ProfileWBViewControllerTest, SeatRowsAreLabelledAndHoldSeats)
{
    openRoot();
    UIDriver::selectRow(table(), 2, 0);
    EXPECT_EQ(top()->title()->text(), "Seats");
    UIDriver::selectRow(table(), 0, 0);
    UIDriver::selectRow(table(), 1, 0);
    ASSERT_EQ(table()->numberOfSections(), 3);
    EXPECT_EQ(section(0), Rows({"Row 1"}));
    EXPECT_EQ(section(1), Rows({"Row 2"}));

    UIDriver::selectRow(table(), 1, 0);
    EXPECT_EQ(top()->title()->text(), "Row 2");
    // The template row brings one seat; more are added from the template seat.
    EXPECT_EQ(section(0), Rows({"Arm= cm", "Name="}));
    UIDriver::selectRow(table(), 1, 0);
    EXPECT_EQ(table()->numberOfSections(), 3);
    type(1, 1, "Rear left");
    EXPECT_EQ(textOf(dynamic_cast<BaseString*>(wb->valueAtPath("WB.weightsLocations.1_seats.2.2.~tag"))), "Rear left");
}

TEST_F(ProfileWBViewControllerTest, OpeningTheDefaultAircraftsProfileTellsTheCalculator)
{
    StoragePaths::setTempPath(BaseString::stringWithCString(device.root().c_str()));
    Aircraft::setAircraftListPath(nsString(device.root() + "/list"));
    Ref<Aircraft> aircraft = Aircraft::temporaryAircraft();
    aircraft->setIdentifier(nsString("HB-ABC").get());
    ASSERT_TRUE(aircraft->commitChangesToStorage());
    aircraft->saveAircraft();
    Aircraft::setDefaultAircraft(nsString("HB-ABC").get());
    int posted = 0;
    NSNotificationCenter::defaultCenter()->addObserver(
        this, [&](NSNotification*) { ++posted; },
        nsString(ProfileWBViewController::kDefaultWBProfileChangedNotification).get(), nullptr);

    openRoot();
    EXPECT_EQ(posted, 0);
    auto root = makeRef<ProfileWBViewController>();
    Ref<Aircraft> current = Aircraft::getDefaultAircraft();
    root->setWbProfile(current->wbProfile(), current->unitsProfile());
    navigation->pushViewController(root, false);
    EXPECT_EQ(posted, 1);

    NSNotificationCenter::defaultCenter()->removeObserver(this);
    Aircraft::setDefaultAircraft(nullptr);
    Aircraft::setAircraftListPath(nullptr);
    StoragePaths::setTempPath(nullptr);
}

} // namespace
