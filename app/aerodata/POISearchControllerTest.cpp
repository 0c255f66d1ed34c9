/*
 * Runs the search root, and the lists and details reached from it, over a small waypoint database
 * and country list written for the test. SetUp() writes both files before it creates the countries
 * object and loads the database, then shows the root in a navigation stack. The tests tap rows or
 * submit searches and read the result back from the table's cells. Lists complete their records in
 * the background, so drainLoaders() comes before their rows are read and before the screens are
 * torn down.
 */
#include "app/aerodata/POISearchController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/aerodata/POIDetailsController.h"
#include "app/aerodata/POIListController.h"
#include "app/aerodata/WaypointRecord.h"
#include "app/testing/ScreenHarness.h"
#include "pelindor/aerodata/WaypointDatabaseTestSupport.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/testing/NSStringText.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableViewCell.h"

namespace {

class TakingOwner : public POISelectorOwner {
public:
    void takeSelectedWaypoint(Ref<NSMutableDictionary> waypoint, NSObject*) override { taken.push_back(waypoint); }
    std::vector<Ref<NSMutableDictionary>> taken;
};

class POISearchControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string resources = harness.device().useOwnResources();
        // The countries are out of alphabetical order, so the sorted sections expected later do
        // not simply mirror the file.
        TemporaryDevice::writeFile(resources + "/Countries.plist",
                                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><array>"
                                   "<string>Switzerland</string><string>Austria</string><string>United States</string>"
                                   "<string>Belgium</string></array></plist>");
        {
            // The inner scope ends this object before the owner loads its database.
            TestWaypointDatabase user(resources + "/UserDatabase.sql");
            // LSZH goes in before LSZB to show that rows within a letter are not sorted. ABCD and
            // ABCE share three letters, so "abc" finds both and "ABCE" just one.
            user.add(TestWaypoint {"LSZH", 1, 47.46, 8.55, true, "Zurich", "Switzerland"})
                .add(TestWaypoint {"LSZB", 1, 46.91, 7.50, true, "Bern", "Switzerland"})
                .add(TestWaypoint {"GVA", 12, 46.25, 6.13, true, "Geneva VOR", "Switzerland"})
                .add(TestWaypoint {"ABCD", 3, 46.0, 7.0, true, "First", ""})
                .add(TestWaypoint {"ABCE", 3, 46.1, 7.1, true, "Second", ""});
        }
        countries = makeRef<ActiveCountriesController>();
        owner->loadDatabase();
        owner->setOwner(&taker);
        root = POISearchController::tempController(*owner, *countries);
        harness.showInNavigation(root);
    }
    void TearDown() override
    {
        // Runs while the screens are still on the stack, since it finds the busy lists there.
        drainLoaders();
        harness.leave();
    }

    UINavigationController* stack() { return harness.navigation(); }
    // Until every list on the stack has handed its completed records over.
    void drainLoaders()
    {
        // At most 500 steps of 10 ms, about five seconds, before the test is failed. An idle
        // loader alone is not enough: the main run loop must also have no work left. The loading
        // state is read before the loop turns, so a list that finishes during a turn costs one
        // more round.
        for (int round = 0; round < 500; ++round) {
            bool loading = false;
            if (stack()) {
                for (const Ref<UIViewController>& screen : stack()->viewControllers()) {
                    if (auto* list = dynamic_cast<POIListController*>(screen.get()))
                        loading = loading || list->isLoading();
                }
            }
            NSRunLoop::mainRunLoop()->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(0.01).get());
            if (!loading && !NSRunLoop::mainRunLoop()->runOnce())
                return;
        }
        ADD_FAILURE() << "the loaders did not end";
    }
    // Calls the delegate method directly, as a tap on the keyboard's search button would, and so
    // also works on a results screen.
    void search(POISearchController* screen, const char* text)
    {
        screen->searchBar()->setText(nsString(text));
        screen->searchBarSearchButtonClicked(screen->searchBar());
    }
    static std::string tagText(UITableViewCell* cell, long tag)
    {
        auto* label = dynamic_cast<UILabel*>(cell->contentView()->viewWithTag(tag));
        // A missing label or text gives "?", so the comparison fails with a readable value instead
        // of crashing on null.
        return label && label->text() ? label->text()->text() : "?";
    }
    // The rows, as the identifier and the name (or the text of a name row).
    static std::vector<std::string> rows(POISearchController* screen)
    {
        std::vector<std::string> shown;
        UITableView* table = screen->listTableView();
        for (long s = 0; s < table->numberOfSections(); ++s) {
            for (long r = 0; r < table->numberOfRowsInSection(s); ++r) {
                Ref<NSIndexPath> path = NSIndexPath::indexPathForRow(r, s);
                // A table has cells only for the rows in view, so each row is scrolled in before
                // its cell is asked for.
                table->scrollToRowAtIndexPath(path.get());
                UITableViewCell* cell = table->cellForRowAtIndexPath(path.get());
                // Waypoint cells are told from plain name cells by their reuse identifier; names
                // come from the cell's own text label.
                shown.push_back(cell->reuseIdentifier() == "wpcell"
                                    ? tagText(cell, POIDetailsController::kIdentifierTag) + " " +
                                          tagText(cell, POIDetailsController::kNameTag)
                                    : cell->textLabel()->text()->text());
            }
        }
        return shown;
    }

    ScreenHarness harness;
    Ref<ActiveCountriesController> countries;
    Ref<POISelectorPaneController> owner = makeRef<POISelectorPaneController>();
    TakingOwner taker;
    // Declared last, so it is released before `owner` and `countries`, which it holds only as
    // references.
    Ref<POISearchController> root;
};

TEST_F(POISearchControllerTest, TheRootListsTheActiveCountriesAndAQuickDoubleTapPushesOnce)
{
    EXPECT_EQ(root->sections(), (std::vector<std::string> {"A", "B", "S", "U"}));
    EXPECT_EQ(rows(root.get()), (std::vector<std::string> {"Austria", "Belgium", "Switzerland", "United States"}));

    // Switzerland, tapped twice before the first push is over, opens one list of its waypoints.
    UIDriver::selectRow(root->listTableView(), 2, 0);
    // Goes straight to the delegate method with row 0 of section 2, "S" again. The list is already
    // on top by then, so the root refuses the tap and the stack stays at two screens.
    root->tableView_didSelectRowAtIndexPath(root->listTableView(), NSIndexPath::indexPathForRow(0, 2).get());
    ASSERT_EQ(stack()->viewControllers().size(), 2u);
    auto* list = dynamic_cast<POIListController*>(stack()->topViewController());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->title()->text(), "Switzerland");
    EXPECT_EQ(list->country(), "Switzerland");
    drainLoaders();
    // Within a letter the records keep the database's order.
    EXPECT_EQ(rows(list), (std::vector<std::string> {"GVA Geneva VOR", "LSZH Zurich", "LSZB Bern"}));
    // The database's 1000 ft, in feet, is 1000 ft.
    UITableViewCell* zurich = list->listTableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 1).get());
    ASSERT_NE(zurich, nullptr);
    EXPECT_EQ(tagText(zurich, POIDetailsController::kElevationTag), "1000 ft");
    harness.snapshot("waypoint-list.png");

    // A record tapped goes to the owner.
    UIDriver::selectRow(list->listTableView(), 1, 0);
    ASSERT_EQ(taker.taken.size(), 1u);
    EXPECT_EQ(WaypointRecord::text(taker.taken[0].get(), "waypoint_id"), "LSZH");

    // The detail button opens the record's details.
    Ref<NSIndexPath> first = NSIndexPath::indexPathForRow(0, 1);
    // Brings the row into view first, as its cell, and with it the detail button, might not exist
    // otherwise.
    list->listTableView()->scrollToRowAtIndexPath(first.get());
    auto* detail = dynamic_cast<UIButton*>(list->listTableView()->cellForRowAtIndexPath(first.get())->accessoryView());
    ASSERT_NE(detail, nullptr);
    detail->sendActionsForControlEvents(UIControlEventTouchUpInside);
    auto* details = dynamic_cast<POIDetailsController*>(stack()->topViewController());
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->title()->text(), "LSZH");
    EXPECT_EQ(WaypointRecord::text(details->waypoint(), "waypoint_id"), "LSZH");
}

TEST_F(POISearchControllerTest, ThreeCharactersSearchAndAResultsScreenSearchesInPlace)
{
    // Two characters are below kMinimumSearch, so no search runs and no screen is pushed.
    search(root.get(), "AB");
    EXPECT_EQ(stack()->viewControllers().size(), 1u);  // only a reload

    // Lower case still finds the upper-case identifiers. The root has no country, so records
    // stored with an empty country are found as well.
    search(root.get(), "abc");
    ASSERT_EQ(stack()->viewControllers().size(), 2u);
    auto* results = dynamic_cast<POIListController*>(stack()->topViewController());
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(results->title()->text(), "Search results");
    // This flag is what makes the next search reuse the screen.
    EXPECT_TRUE(results->searchResults());
    drainLoaders();
    EXPECT_EQ(rows(results), (std::vector<std::string> {"ABCD First", "ABCE Second"}));

    // The next search replaces the results, on the same screen.
    search(results, "ABCE");
    // Still the root and one results screen: the rows were replaced, nothing was pushed.
    EXPECT_EQ(stack()->viewControllers().size(), 2u);
    drainLoaders();
    EXPECT_EQ(rows(results), std::vector<std::string> {"ABCE Second"});

    // A search that finds nothing shows an empty list.
    search(results, "ZZZZ");
    drainLoaders();
    // An empty result also replaces the former rows, so ABCE must be gone.
    EXPECT_TRUE(rows(results).empty());
}

} // namespace
