// The performance table screen as a view model: numbered tables in number
// order with their add row, entries added through the alert and deleted,
// nested levels and their titles, the split view around it. A snapshot
// (aircraft-performance-altitudes.png) goes to the build folder.
#include "app/aircraft/ProfilePerformancesViewController.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/aircraft/Aircraft.h"
#include "app/aircraft/AircraftScreenTestSupport.h"
#include "app/aircraft/PerformanceAircraftListController.h"
#include "kit/ui/UITextInputCell.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/testing/TemporaryFolder.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIDriver.h"
#include "app/aircraft/ProfileTree.h"
#include "pelindor/aircraft/AircraftProfile.h"
#include "qlx/core/BaseNumber.h"

namespace {

using Rows = std::vector<std::string>;

// Power settings in percent, each with pressure altitudes in feet, each
// altitude with its figures; and the mixture as a single choice.
constexpr char kProfile[] = R"({"general": {"callsign": "HB-ABC"}, "performance": {
  "65": {"2000": {"tas": 98, "fuelConsumption": 6.5, "rpm": 2300, "pressure": 22},
         "500": {"tas": 96, "fuelConsumption": 6.6, "rpm": 2300, "pressure": 23},
         "10000": {"tas": 104, "fuelConsumption": 6.1, "rpm": 2400, "pressure": 19},
         "~keyAltitude": {"tas": -9999999, "fuelConsumption": -9999999, "rpm": -9999999, "pressure": -9999999}},
  "75": {"~keyAltitude": {"tas": -9999999}},
  "mixture": {"lean": false, "rich": true},
  "~keyPower": {"~keyAltitude": {"tas": -9999999}}}})";

class ProfilePerformancesViewControllerTest : public AircraftScreenTest {
protected:
    static void setNumberAtTas(ProfilePerformancesViewController* screen, double value)
    {
        auto* number = new BaseNumber(value);
        screen->profile()->setValueAtPath(number, "performance.65.2000.tas");
        BaseObject::release(number);
    }
    ProfilePerformancesViewControllerTest()
    {
        std::filesystem::create_directories(device.root() + "/list/HB-ABC");
        TemporaryFolder::write(file(), kProfile);
        PerformanceAircraftListController::registerInStoryboard(UIStoryboard::storyboardWithName("Main"));
    }
    std::string file() const { return device.root() + "/list/HB-ABC/profileGeneral.json"; }

    ProfilePerformancesViewController* open(const std::string& parentKeyPath)
    {
        Ref<UIViewController> made = UIStoryboard::storyboardWithName("Main")->instantiateViewControllerWithIdentifier(
            ProfilePerformancesViewController::kStoryboardIdentifier);
        auto* screen = dynamic_cast<ProfilePerformancesViewController*>(made.get());
        EXPECT_NE(screen, nullptr);
        screen->setDetailInfo(file());
        screen->setParentKeyPath(parentKeyPath);
        show(made);
        return screen;
    }
    UIViewController* top() { return navigation->topViewController(); }
    UITableView* table() { return tableOf(top()); }
    // Rows as "label=value unit", or the text of other cells.
    Rows level()
    {
        Rows texts;
        for (long row = 0; row < table()->numberOfRowsInSection(0); ++row) {
            table()->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0).get());
            UITableViewCell* cell = table()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0).get());
            if (auto* input = dynamic_cast<UITextInputCell*>(cell)) {
                NSString* unit = input->postfix()->text();
                texts.push_back(input->label()->text()->text() + "=" + input->textField()->text()->text() +
                                (unit && !unit->text().empty() ? " " + unit->text() : "") +
                                (input->textField()->isEnabled() ? "" : " >"));
            } else {
                texts.push_back(rowText(table(), 0, row));
            }
        }
        return texts;
    }
    void enter(const char* text)
    {
        UIDriver::selectRow(table(), 0, table()->numberOfRowsInSection(0) - 1);
        std::vector<Ref<UIAlertView>> shown = AlertPresenter::sharedPresenter()->shownAlerts();
        ASSERT_FALSE(shown.empty());
        UIAlertView* alert = shown.back().get();
        EXPECT_EQ(alert->title()->text(), "Please enter Altitudes");
        ASSERT_NE(alert->textFieldAtIndex(0), nullptr);
        EXPECT_EQ(alert->textFieldAtIndex(0)->keyboardType(), UIKeyboardTypeNumberPad);
        EXPECT_EQ(alert->textFieldAtIndex(0)->placeholder()->text(), "new value");
        alert->textFieldAtIndex(0)->setText(NSString::stringWithUTF8String(text));
        alert->tapButtonAtIndex(0);
    }
};

TEST_F(ProfilePerformancesViewControllerTest, NumberedTableInNumberOrderWithItsAddRow)
{
    ProfilePerformancesViewController* screen = open("performance.65");
    EXPECT_TRUE(screen->inputByKey());
    EXPECT_EQ(table()->headerTitleForSection(0), "Altitudes");
    EXPECT_EQ(level(), Rows({"Altitude=500 ft >", "Altitude=2000 ft >", "Altitude=10000 ft >", "Add new"}));
    snapshot("performance-altitudes");

    enter("4000");
    EXPECT_EQ(level(), Rows({"Altitude=500 ft >", "Altitude=2000 ft >", "Altitude=4000 ft >",
                             "Altitude=10000 ft >", "Add new"}));
    EXPECT_EQ(BaseObject::doubleFromObject(screen->profile()->valueAtPath("performance.65.4000.rpm"), 0),
              AircraftProfile::kUnsetMark);
    // An existing number and letters change nothing.
    setNumberAtTas(screen, 96.5);
    enter("2000");
    enter("abc");
    enter("");
    EXPECT_EQ(screen->keys().size(), 5u);
    EXPECT_EQ(BaseObject::doubleFromObject(screen->profile()->valueAtPath("performance.65.2000.tas"), 0), 96.5);
}

TEST_F(ProfilePerformancesViewControllerTest, LevelsOpenWithTheirTitlesAndFigures)
{
    open("performance");
    EXPECT_EQ(table()->headerTitleForSection(0), "Power settings");
    EXPECT_EQ(level(), Rows({"Power=65 % >", "Power=75 % >", "Power=mixture % >", "Add new"}));

    UIDriver::selectRow(table(), 0, 0);
    EXPECT_EQ(top()->title()->text(), "Power: 65");
    UIDriver::selectRow(table(), 0, 1);
    EXPECT_EQ(top()->title()->text(), "Altitude: 2000");
    EXPECT_EQ(level(), Rows({"Fuel flow=6.5 gal/h", "Manifold pressure=22 IN HG", "Engine speed=2,300 RPM", "True airspeed=98 Kts"}));
    EXPECT_FALSE(static_cast<ProfilePerformancesViewController*>(top())->inputByKey());
}

TEST_F(ProfilePerformancesViewControllerTest, EntriesAreDeletedAndChoicesAreSingle)
{
    ProfilePerformancesViewController* screen = open("performance.65");
    ASSERT_NE(screen->navigationItem()->rightBarButtonItem(), nullptr);
    screen->navigationItem()->rightBarButtonItem()->tap();
    EXPECT_EQ(screen->tableView_editingStyleForRowAtIndexPath(table(), NSIndexPath::indexPathForRow(3, 0).get()),
              UITableViewCellEditingStyleNone);
    ASSERT_TRUE(table()->userDeleteRow(NSIndexPath::indexPathForRow(0, 0).get()));
    EXPECT_EQ(level(), Rows({"Altitude=2000 ft >", "Altitude=10000 ft >", "Add new"}));
    EXPECT_EQ(screen->profile()->valueAtPath("performance.65.500"), nullptr);

    ProfilePerformancesViewController* mixture = open("performance.mixture");
    EXPECT_EQ(level(), Rows({"lean", "rich \u2713"}));
    UIDriver::selectRow(table(), 0, 0);
    EXPECT_EQ(level(), Rows({"lean \u2713", "rich"}));
    EXPECT_FALSE(mixture->profile()->boolAtPath("performance.mixture.rich"));
}

TEST_F(ProfilePerformancesViewControllerTest, SplitViewListsTheAircraftAndShowsTheChosenOnesTables)
{
    UIDevice::currentDevice()->setProfile(UIDeviceProfile::tablet());
    Aircraft::setAircraftListPath(nsString(device.root() + "/list"));
    std::filesystem::create_directories(device.root() + "/list/D-EFGH");
    Ref<UIViewController> made =
        UIStoryboard::storyboardWithName("Main")->instantiateViewControllerWithIdentifier(
            PerformanceAircraftListController::kSplitIdentifier);
    auto* split = dynamic_cast<UISplitViewController*>(made.get());
    ASSERT_NE(split, nullptr);
    window->setRootViewController(made);
    auto* list = static_cast<PerformanceAircraftListController*>(
        static_cast<UINavigationController*>(split->masterViewController())->topViewController());
    auto* detail = static_cast<ProfilePerformancesViewController*>(
        static_cast<UINavigationController*>(split->detailViewController())->topViewController());
    list->viewWillAppear(false);
    EXPECT_EQ(list->aircraftNames(), Rows({"D-EFGH", "HB-ABC"}));
    // In portrait the master hides behind the "Master" button of the detail.
    if (split->isMasterHidden()) {
        ASSERT_NE(detail->navigationItem()->leftBarButtonItem(), nullptr);
        EXPECT_EQ(detail->navigationItem()->leftBarButtonItem()->displayText(), "Aircraft");
        EXPECT_EQ(detail->masterPopoverController(), split->masterPopover());
    }
    UIDriver::selectRow(tableOf(list), 0, 1);
    EXPECT_EQ(detail->detailInfo(), file());
    EXPECT_EQ(detail->keys().size(), 4u);
    Aircraft::setAircraftListPath(nullptr);
    UIDevice::currentDevice()->setProfile(UIDeviceProfile::phone());
}

} // namespace
