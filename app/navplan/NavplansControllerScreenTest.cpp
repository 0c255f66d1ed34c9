// The plan list in selection mode as the pilot uses it: the saved plans in
// their sections, one chosen and handed on, one deleted. Writes a picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/navplan/NavPlanTestSupport.h"
#include "app/navplan/NavplansController.h"
#include "app/navplan/VeZEDLocalFlightPlanPicker.h"
#include "app/testing/OwnServicesContext.h"
#include "app/testing/ScreenHarness.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"

namespace {

class NavplansControllerScreenTest : public ::testing::Test {
protected:
    NavplansControllerScreenTest()
    {
        save("1", "Alps loop", {"LSZB", "LSPL", "LSZG", "LSZB"});
        save("2", "alpine hop", {"LSGG", "LSGS"});
        save("3", "Bodensee", {"LSZR"});
        harness.show(root);
        navigation = NavplansController::selectionController(services.context, store, &list);
        list->setOwner([this](const Ref<NSMutableDictionary>& plan) { chosen = plan; });
        root->presentViewController(navigation, false);
    }
    ~NavplansControllerScreenTest() override { harness.leave(); }

    void save(const char* name, const char* title, std::initializer_list<const char*> identifiers)
    {
        Ref<NSMutableDictionary> plan = NavPlanRecord::newPlan();
        plan->setObject(nsString(title), nsString(NavPlanRecord::kTitleKey));
        double longitude = 7;
        for (const char* identifier : identifiers)
            legsOf(plan.get())->addObject(waypointRecord(identifier, 46.5, longitude += 0.25));
        ASSERT_TRUE(NavPlanStore::writePlan(plan.get(), nsString(file(name)).get()));
    }
    std::string file(const char* name) const { return NavPlanStore::savePath()->text() + "/" + name + ".nav"; }

    // "A: Alps loop (3 legs (LSZB - LSZB).) | …", as the rows read.
    std::string rows()
    {
        std::string text;
        UITableView* table = list->tableView();
        for (long section = 0; section < list->numberOfSectionsInTableView(table); ++section) {
            text += (text.empty() ? "" : " ") + list->tableView_titleForHeaderInSection(table, section)->text() + ":";
            for (long row = 0; row < list->tableView_numberOfRowsInSection(table, section); ++row) {
                Ref<UITableViewCell> cell =
                    list->tableView_cellForRowAtIndexPath(table, NSIndexPath::indexPathForRow(row, section).get());
                text += " " + cell->textLabel()->text()->text() + " (" + cell->detailTextLabel()->text()->text() + ")";
            }
            text += " |";
        }
        return text;
    }

    ScreenHarness harness;
    Ref<SensorsManager> sensors = makeRef<SensorsManager>();
    OwnServicesContext services {*sensors};
    Ref<NavPlanStore> store = makeRef<NavPlanStore>(*services.databases);
    Ref<UIViewController> root = makeRef<UIViewController>();
    Ref<UINavigationController> navigation;
    NavplansController* list = nullptr;
    Ref<NSMutableDictionary> chosen;
};

TEST_F(NavplansControllerScreenTest, ThePlansShowInTheirSectionsAndTheChosenOneIsHandedOn)
{
    ASSERT_TRUE(list->isSelector());
    EXPECT_EQ(list->title()->text(), "Routes");
    EXPECT_EQ(rows(), "A: Alps loop (3 legs (LSZB - LSZB).) alpine hop (1 leg (LSGG - LSGS).) | B: Bodensee (0 leg.) |");
    EXPECT_EQ(list->sectionIndexTitlesForTableView(list->tableView()), (std::vector<std::string> {"A", "B"}));
    harness.snapshot("navplan-plans-list.png");

    list->tableView_didSelectRowAtIndexPath(list->tableView(), NSIndexPath::indexPathForRow(1, 0).get());
    ASSERT_TRUE(chosen);
    EXPECT_EQ(NavPlanRecord::text(chosen.get(), NavPlanRecord::kTitleKey), "alpine hop");
    EXPECT_EQ(list->selectedNavigationPlan().get(), chosen.get());
    EXPECT_FALSE(root->presentedViewController()) << "the list closes once a plan is chosen";
}

TEST_F(NavplansControllerScreenTest, DeletingTheActivePlansRowLeavesNoActivePlan)
{
    services.route->setNavigationPlan(NavPlanStore::readPlan(nsString(file("1")).get()));
    services.route->setSaveName(nsString("1"));
    list->tableView_commitEditingStyle(list->tableView(), UITableViewCellEditingStyleDelete,
                                       NSIndexPath::indexPathForRow(0, 0).get());
    EXPECT_FALSE(std::filesystem::exists(file("1")));
    EXPECT_EQ(rows(), "A: alpine hop (1 leg (LSGG - LSGS).) | B: Bodensee (0 leg.) |");
    EXPECT_FALSE(services.route->navigationPlan());

    // Another plan's row leaves the active plan as it is.
    services.route->setNavigationPlan(NavPlanStore::readPlan(nsString(file("3")).get()));
    services.route->setSaveName(nsString("3"));
    list->tableView_commitEditingStyle(list->tableView(), UITableViewCellEditingStyleDelete,
                                       NSIndexPath::indexPathForRow(0, 0).get());
    EXPECT_EQ(rows(), "A: | B: Bodensee (0 leg.) |");
    EXPECT_TRUE(services.route->navigationPlan());
    EXPECT_FALSE(root->presentedViewController() == nullptr);
}

// The upload's picker lists the same plans and hands the chosen one to the upload.
TEST_F(NavplansControllerScreenTest, TheUploadsPickerHandsOverThePlanPicked)
{
    Ref<VeZEDLocalFlightPlanPicker> picker = VeZEDLocalFlightPlanPicker::createPicker(services.context, store);
    Ref<NSMutableDictionary> picked;
    picker->setOwner([&picked](const Ref<NSMutableDictionary>& plan) { picked = plan; });
    harness.leave();
    harness.showInNavigation(picker);
    EXPECT_TRUE(picker->isSelector());
    EXPECT_EQ(picker->title()->text(), "Choose a route");
    ASSERT_EQ(picker->numberOfSectionsInTableView(picker->tableView()), 2);
    picker->tableView_didSelectRowAtIndexPath(picker->tableView(), NSIndexPath::indexPathForRow(0, 1).get());
    ASSERT_TRUE(picked);
    EXPECT_EQ(NavPlanRecord::text(picked.get(), NavPlanRecord::kTitleKey), "Bodensee");
}

}  // namespace
