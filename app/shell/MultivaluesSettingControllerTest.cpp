#include "app/shell/MultivaluesSettingController.h"

#include <gtest/gtest.h>

#include "app/shell/RunwayFilterController.h"
#include "app/shell/ShellScreensTestSupport.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIDriver.h"
#include "platform/ui/UISwitch.h"

namespace {

class MultivaluesSettingControllerTest : public ShellScreenTest {
protected:
    Ref<MultivaluesSettingController> showPicker()
    {
        Ref<MultivaluesSettingController> picker = MultivaluesSettingController::tempController();
        picker->setValues({"Feet", "Meters"});
        picker->setSettingName(SettingsController::kHeightUnitKey);
        push(picker);
        return picker;
    }
};

TEST_F(MultivaluesSettingControllerTest, EveryWayOfLeavingStoresTheValueAndAnnouncesIt)
{
    struct Case {
        const char* name;
        long long stored;
        long chosen;  // -1: the user leaves without choosing
        long long storedAfter;
        long announcements;
    } cases[] = {
        {"the marked row chosen again", 1, 1, 1, 2},
        {"another row chosen", 0, 1, 1, 2},
        {"left without choosing", 1, -1, 1, 1},
        // A stored index outside the list stays until a row is chosen.
        {"out of range, left", 5, -1, 5, 1},
    };
    for (const Case& c : cases) {
        store(SettingsController::kHeightUnitKey, c.stored);
        UnitNotifications notifications;
        Ref<MultivaluesSettingController> picker = showPicker();
        EXPECT_EQ(picker->selectedValue(), c.stored) << c.name;
        if (c.chosen >= 0)
            UIDriver::selectRow(picker->tableView(), 0, c.chosen);
        leave();
        auto* number = dynamic_cast<NSNumber*>(stored(SettingsController::kHeightUnitKey).get());
        ASSERT_NE(number, nullptr) << c.name;
        EXPECT_EQ(number->longLongValue(), c.storedAfter) << c.name;
        // Once on choosing, once on leaving; each both names, from the picker.
        EXPECT_EQ(notifications.count(SettingsController::kUnitsChangedNotification, picker.get()), c.announcements)
            << c.name;
        EXPECT_EQ(notifications.count(SettingsController::kUnitsChangedGPSNotification, picker.get()),
                  c.announcements)
            << c.name;
        EXPECT_EQ(notifications.posts.size(), static_cast<std::size_t>(2 * c.announcements)) << c.name;
    }
}

TEST_F(MultivaluesSettingControllerTest, TheStoredChoiceIsMarkedOnStripedRows)
{
    store(SettingsController::kHeightUnitKey, 1);
    Ref<MultivaluesSettingController> picker = MultivaluesSettingController::tempController();
    picker->setValues({"Feet", "Meters", "Fathoms"});
    picker->setSettingName(SettingsController::kHeightUnitKey);
    push(picker);
    UITableView* table = picker->tableView();
    EXPECT_EQ(table->headerTitleForSection(0), "Press to choose a setting");
    const UITableViewCellAccessoryType marks[] = {UITableViewCellAccessoryNone, UITableViewCellAccessoryCheckmark,
                                                  UITableViewCellAccessoryNone};
    for (long row = 0; row < 3; ++row) {
        UITableViewCell* cell = table->cellForRowAtIndexPath(path(0, row).get());
        ASSERT_NE(cell, nullptr) << row;
        EXPECT_EQ(cell->reuseIdentifier(), "MVSCell");
        EXPECT_EQ(cell->accessoryType(), marks[row]) << row;
        UIColor* background = cell->backgroundColor();
        ASSERT_NE(background, nullptr) << row;
        EXPECT_DOUBLE_EQ(background->red(), row % 2 ? 0.8 : 1.0) << row;
        EXPECT_DOUBLE_EQ(background->blue(), 1.0) << row;
    }
}

TEST_F(MultivaluesSettingControllerTest, TheRunwayFilterStoresBothSettingsAndTellsTheMap)
{
    EXPECT_EQ(RunwayFilterController::values().size(), 10u);
    const int expected[][2] = {{-1, 0},   {0, 0},    {1, 1000}, {2, 1500}, {3, 2000},  {4, 2500},
                               {5, 3000}, {6, 4000}, {7, 5000}, {8, 7000}, {9, 10000}, {10, 0}};
    for (const auto& pair : expected)
        EXPECT_EQ(RunwayFilterController::sharedController()->getMinimumSizeForSetting(pair[0]), pair[1])
            << pair[0];

    int searches = 0;
    RunwayFilterController::setFilterChanged([&searches] { ++searches; });
    store(SettingsController::kRunwaysFilterKey, 3);
    Ref<RunwayFilterController> filter = makeRef<RunwayFilterController>();
    UnitNotifications notifications;
    push(filter);
    EXPECT_EQ(textOf(filter->title()), "Runways filter");
    EXPECT_EQ(filter->selectedValue(), 3);
    EXPECT_FALSE(filter->pavedOnlySwitch()->isOn());
    EXPECT_EQ(filter->tableView()->headerTitleForSection(0), "Minimum runway length");
    EXPECT_EQ(filter->tableView()->headerTitleForSection(1), "Filter by surface type");
    EXPECT_EQ(rowTexts(filter.get(), 1), std::vector<std::string>{"Paved runways only"});

    filter->pavedOnlySwitch()->setOn(true);
    leave();
    EXPECT_TRUE(SettingsController::boolForKey(SettingsController::kPavedRunwayOnlyKey));
    EXPECT_EQ(SettingsController::integerForKey(SettingsController::kRunwaysFilterKey), 3);
    // The generic step and the filter's own each post "UnitsChanged".
    EXPECT_EQ(notifications.count(SettingsController::kUnitsChangedNotification, filter.get()), 2);
    EXPECT_EQ(notifications.count(SettingsController::kUnitsChangedGPSNotification, filter.get()), 1);
    EXPECT_EQ(searches, 1);
}

}  // namespace
