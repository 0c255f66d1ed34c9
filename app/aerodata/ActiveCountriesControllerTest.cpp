/*
 * Checks the set of switched-off countries in memory, on the screen and on disk. The fixture gives
 * the device a resource list of five countries; a test then makes changes through the methods, a
 * tapped row or the edit alert. After a change the dismissed names are often read back by a second
 * controller built from the same files, which proves that the change was saved and not merely
 * remembered. The screen tests also read the table's cells, since a change must reload them.
 */
#include "app/aerodata/ActiveCountriesController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/testing/ScreenHarness.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableViewCell.h"

namespace {

using Names = std::vector<std::string>;

class ActiveCountriesControllerTest : public ::testing::Test {
protected:
    // The list must be in place before a controller is made, because the constructor reads it.
    // "France" stands before "Finland" to tell the resource's order from the alphabet, and
    // "Égypte" begins with a character outside "A" to "Z".
    ActiveCountriesControllerTest()
    {
        TemporaryDevice::writeFile(harness.device().useOwnResources() + "/Countries.plist",
                                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><array>"
                                   "<string>Austria</string><string>France</string><string>\xC3\x89gypte</string>"
                                   "<string>Finland</string><string>Switzerland</string></array></plist>");
    }
    // The dismissed names as a new controller reads them from the file.
    Names reread() { return makeRef<ActiveCountriesController>()->dismissedCountries(); }

    ScreenHarness harness;
};

TEST_F(ActiveCountriesControllerTest, EveryChangeReachesTheFileAtOnce)
{
    Ref<ActiveCountriesController> countries = makeRef<ActiveCountriesController>();
    const Names all = {"Austria", "France", "\xC3\x89gypte", "Finland", "Switzerland"};
    // No dismissed file exists yet, and that counts as an empty list: every country is active.
    EXPECT_EQ(countries->getActiveCountries(), all);

    countries->toggleCountry("France");
    EXPECT_FALSE(countries->isCountryActive("France"));
    EXPECT_EQ(reread(), Names {"France"});
    countries->toggleCountry("Atlantis");  // unknown: kept, without effect on the list
    // Two names are dismissed here, but the active list is drawn from the five known countries, so
    // just "France" is missing from it.
    EXPECT_EQ(countries->getActiveCountries(), (Names {"Austria", "\xC3\x89gypte", "Finland", "Switzerland"}));
    countries->toggleCountry("France");
    EXPECT_EQ(reread(), Names {"Atlantis"});

    countries->deselectAll();
    EXPECT_TRUE(countries->getActiveCountries().empty());
    // The whole list takes the place of the old one, so "Atlantis" is gone from the file as well.
    EXPECT_EQ(reread(), all);
    countries->selectAll();
    EXPECT_EQ(countries->getActiveCountries(), all);
    EXPECT_TRUE(reread().empty());
}

TEST_F(ActiveCountriesControllerTest, SectionsHoldTheLettersAThroughZ)
{
    Ref<ActiveCountriesController> countries = makeRef<ActiveCountriesController>();
    ASSERT_EQ(ActiveCountriesController::sections().size(), 26u);
    EXPECT_EQ(countries->rowsInSection(0), 1u);                        // A
    EXPECT_EQ(countries->rowsInSection(5), 2u);                        // F, in the resource's order
    EXPECT_EQ(countries->contentAtPath(5, 1), "Finland");
    EXPECT_EQ(countries->rowsInSection(4), 0u);                        // E: "Égypte" has no row
    EXPECT_TRUE(countries->isCountryActive("\xC3\x89gypte"));          // but is active
    // Section 5 has rows 0 and 1, so row 2 is the first one past its end and gives an empty text.
    EXPECT_EQ(countries->contentAtPath(5, 2), "");
    // The last valid section is 25, for "Z"; one beyond it has no rows.
    EXPECT_EQ(countries->rowsInSection(26), 0u);
}

TEST_F(ActiveCountriesControllerTest, AnUnreadableFileMeansEveryCountryIsActive)
{
    // The text breaks off inside a tag, so no list can be read from it and nothing counts as
    // dismissed.
    TemporaryDevice::writeFile(ActiveCountriesController::dismissedCountriesPath(), "<plist><array><stri");
    EXPECT_EQ(makeRef<ActiveCountriesController>()->getActiveCountries().size(), 5u);
}

TEST_F(ActiveCountriesControllerTest, ATapSwitchesACountryOffOnTheScreenAndOnDisk)
{
    Ref<ActiveCountriesController> countries = makeRef<ActiveCountriesController>();
    UITableView* table = countries->activeCountriesTab();
    ASSERT_EQ(table, nullptr);  // built with the view
    // Asking for the view makes the controller run loadView, which builds the table.
    countries->view();
    table = countries->activeCountriesTab();
    ASSERT_NE(table, nullptr);
    table->reloadData();
    EXPECT_EQ(table->numberOfSections(), 26);
    EXPECT_EQ(table->headerTitleForSection(5), "F");
    EXPECT_EQ(table->headerTitleForSection(1), "");  // no country under B
    Ref<NSIndexPath> france = NSIndexPath::indexPathForRow(0, 5);
    table->userSelectRow(france.get());
    EXPECT_EQ(reread(), Names {"France"});
    // The tap has reloaded the table, so the cell is fetched afterwards; one taken earlier could
    // show the old state.
    table->scrollToRowAtIndexPath(france.get());
    UITableViewCell* cell = table->cellForRowAtIndexPath(france.get());
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->textLabel()->text()->text(), "France");
    EXPECT_EQ(cell->detailTextLabel()->text()->text(), "Disabled");
    // The neighbour in the same section proves that the tap changed its own row alone.
    UITableViewCell* finland = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 5).get());
    ASSERT_NE(finland, nullptr);
    EXPECT_EQ(finland->detailTextLabel()->text()->text(), "Enabled");

    ASSERT_NE(harness.snapshot("aerodata-active_countries.png", countries->view(), 2), nullptr);
    // A second tap brings it back.
    table->userSelectRow(france.get());
    EXPECT_TRUE(reread().empty());
}

TEST_F(ActiveCountriesControllerTest, TheEditAlertSwitchesEveryCountryOnOrOff)
{
    Ref<ActiveCountriesController> countries = makeRef<ActiveCountriesController>();
    UINavigationController* navigation = harness.showInNavigation(countries);
    UITableView* table = countries->activeCountriesTab();
    ASSERT_NE(table, nullptr);
    table->reloadData();
    const Ref<NSIndexPath> austria = NSIndexPath::indexPathForRow(0, 0);
    // Looks the cell up afresh at each call, because a reload may put another cell in the row.
    auto austriaStatus = [&] { return table->cellForRowAtIndexPath(austria.get())->detailTextLabel()->text()->text(); };

    // The edit button sits at the right end of the navigation bar.
    UINavigationBar* bar = navigation->navigationBar();
    ASSERT_EQ(bar->topItem()->rightBarButtonItem()->displayText(), "Edit");
    // The point lies 12 points in from the bar's right edge at half its height. It is converted to
    // the window's coordinates because the tap is made there.
    const CGPoint editButton = bar->convertPointToView(
        {bar->bounds().size.width - 12, bar->bounds().size.height / 2}, harness.window());
    struct Case {
        long button;
        Names dismissed;
        const char* austria;
    };
    const Names all = {"Austria", "France", "\xC3\x89gypte", "Finland", "Switzerland"};
    countries->toggleCountry("France");
    // The cases build on each other. Starting with "France" dismissed, button 2 dismisses all five
    // and cancel leaves them so; button 1 then clears the list and cancel leaves it empty. Cancel
    // is thus tried in both states, where a wrong change would show.
    for (const Case& c : {Case {2, all, "Disabled"}, Case {0, all, "Disabled"}, Case {1, {}, "Enabled"},
                          Case {0, {}, "Enabled"}}) {
        SCOPED_TRACE(c.button);
        // Alerts of the previous case are cleared first, so the count of 1 below belongs to this
        // tap.
        AlertPresenter::sharedPresenter()->reset();
        UIDriver::tapAt(editButton);
        std::vector<Ref<UIAlertView>> alerts = AlertPresenter::sharedPresenter()->shownAlerts();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0]->title()->text(), "Active countries");
        EXPECT_EQ(alerts[0]->message()->text(), "Switch every country on or off?");
        EXPECT_EQ(alerts[0]->cancelButtonIndex(), 0);
        UIDriver::answerAlert(c.button);
        NSRunLoop::mainRunLoop()->runOnce();
        EXPECT_EQ(countries->dismissedCountries(), c.dismissed);
        EXPECT_EQ(reread(), c.dismissed);  // on disk at once
        // Read without a reload by the test, so the controller itself must have refreshed the
        // table after the answer.
        EXPECT_EQ(austriaStatus(), c.austria);  // the table shows it
    }

    // The letters stand at the side; touching one shows its countries.
    EXPECT_EQ(table->sectionIndexTitles(), ActiveCountriesController::sections());
    ASSERT_TRUE(UIDriver::touchSectionIndexTitle(table, "F"));
    // "F" leads to section 5, and a cell for its first row shows that the table has scrolled
    // there.
    EXPECT_NE(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 5).get()), nullptr);
}

}  // namespace
