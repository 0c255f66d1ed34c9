/*
 * Drives the legs editor on a simulated phone and checks both what the table shows and what the
 * plan underneath holds. The fixture writes a small waypoint database, replaces the waypoint
 * selector with a recorder and puts a fresh editor over a plan. Tests then act as a user would,
 * through taps, typed text, row moves and answered action sheets. Results are read back on two
 * sides: the cells for the display, the plan's records for the data. The plan is one object shared
 * by fixture and editor, so an edit on screen is visible in it at once.
 */
#include "app/navplan/NavPlanEditor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/navplan/NavPlanTestSupport.h"
#include "app/navplan/NavigationCell.h"
#include "app/navplan/NavplansController.h"
#include "app/testing/OwnServicesContext.h"
#include "app/testing/ScreenHarness.h"
#include "pelindor/aerodata/WaypointDatabaseTestSupport.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UITextField.h"
#include "qlx/core/BaseString.h"
#include "qlx/localisation/BaseLocalizationManager.h"
#include "qlx/storage/StoragePaths.h"

namespace {

// Expected texts go through the same localisation as the screen, so the checks hold in whichever
// language the tests run.
std::string localized(const char* key) { return localizedNSString(nsString(key).get())->text(); }

std::string textOf(const UILabel* label) { return label && label->text() ? label->text()->text() : "<none>"; }

Ref<NSIndexPath> row(long index) { return NSIndexPath::indexPathForRow(index, 0); }

class NavPlanEditorScreenTest : public ::testing::Test {
protected:
    // The order matters: the folder and its path come first, then the database file, and only then
    // loadDatabase, which would otherwise find nothing to load.
    NavPlanEditorScreenTest()
    {
        // A database of the device's own: LSGG twice, the nearer one to Bern
        // being a point of that name in the Jura.
        { TestWaypointDatabase(device.useOwnResources() + "/UserDatabase.sql"); }
        const std::string folder = device.root() + "/waypoints";
        std::filesystem::create_directories(folder);
        StoragePaths::setWaypointsPath(BaseString::stringWithCString(folder.c_str()));
        {
            // The inner block destroys this writer before loadDatabase runs, so the file is
            // finished by the time it is read.
            TestWaypointDatabase world(folder + "/waypoints.db");
            world.add({"LSGG", 1, 46.238, 6.109, false, "GENEVA"});
            world.add({"LSGG", 3, 47.1, 7.1, false, "JURA POINT"});
            world.add({"LSZB", 1, 46.914, 7.497, false, "BERN BELP"});
        }
        services.databases->loadDatabase();
        // Records who asked for the selector and from where, and presents nothing. A test plays
        // the user's choice itself by calling takeSelectedWaypoint on the recorded owner.
        services.context.commands.presentWaypointSelector = [this](POISelectorOwner& owner, UIViewController& presenter) {
            selectorOwner = &owner;
            selectorPresenter = &presenter;
        };
        // True courses, as the figures below are given.
        NSUserDefaults::standardUserDefaults()->setObject(NSNumber::numberWithLongLong(1), nsString("mapMode"));
        harness.useContext(services.context);
    }
    // The screen is taken down in the body, while the plan, the services and the device still
    // exist; members are destroyed only afterwards. The waypoints path is static state, so it is
    // cleared lest a later test inherit this device's folder.
    ~NavPlanEditorScreenTest() override
    {
        harness.leave();
        StoragePaths::setWaypointsPath(nullptr);
    }

    // The editor on screen in a navigation controller, over the plan.
    void open(Ref<NSMutableDictionary> shown)
    {
        // The plan is set before the editor is shown, because setNavigationPlan only stores the
        // reference and does not refresh a table. A test that opens a second plan calls
        // harness.leave() first, to take the earlier editor off the screen.
        plan = std::move(shown);
        editor = NavPlanEditor::tempController(services.context);
        editor->setNavigationPlan(plan);
        harness.showInNavigation(editor);
    }
    // The records are put in as they are, not copied, so a test can later compare them by address.
    static Ref<NSMutableDictionary> planOf(std::initializer_list<Ref<NSMutableDictionary>> records)
    {
        Ref<NSMutableDictionary> made = NavPlanRecord::newPlan();
        for (const Ref<NSMutableDictionary>& record : records)
            legsOf(made.get())->addObject(record);
        return made;
    }
    // The identifiers of the plan's records, in order.
    std::vector<std::string> identifiers() const
    {
        // Reads the plan and not the table, so it shows whether an edit reached the data even if
        // the rows were stale.
        std::vector<std::string> ids;
        Ref<NSArray> legs = NavPlanRecord::legs(plan.get());
        for (std::size_t i = 0; i < legs->count(); ++i)
            ids.push_back(NavPlanRecord::text(NavPlanRecord::recordAtIndex(legs.get(), i).get(), "waypoint_id"));
        return ids;
    }
    UITableView* table() const { return editor->waypointsTable(); }
    // Null when the row has no cell or its cell is of another type; check it before use.
    NavigationCell* legCell(long index) const
    {
        return dynamic_cast<NavigationCell*>(table()->cellForRowAtIndexPath(row(index).get()));
    }
    // The action sheet opened and answered with the button.
    void chooseAction(long button)
    {
        // The reset makes the count below cover this call alone. Button 0 starts remove mode, 1
        // reverses the route and 2 cancels. Not for use in remove mode, where presentActions ends
        // the mode without a sheet and the assertion would fail. A failed ASSERT leaves only this
        // helper, and the test goes on.
        AlertPresenter::sharedPresenter()->reset();
        editor->presentActions();
        ASSERT_EQ(AlertPresenter::sharedPresenter()->shownActionSheets().size(), 1u);
        UIDriver::answerAlert(button);
        NSRunLoop::mainRunLoop()->runOnce();
    }
    // Goes through the real field and the return key, so the search bar's delegate does the
    // lookup. The editor empties the field after a search, so successive calls do not run their
    // texts together.
    void typeIdentifier(const std::string& text)
    {
        ASSERT_TRUE(UIDriver::tap(editor->searchBar()->searchField()));
        ASSERT_TRUE(UIDriver::type(text));
        ASSERT_TRUE(UIDriver::pressReturn());
    }

    // Members are built in this order and destroyed in reverse. The harness keeps to this device
    // and the services refer to the sensors, so both must be declared before their users.
    TemporaryDevice device;
    ScreenHarness harness {UIDeviceProfile::phone(), &device};
    Ref<SensorsManager> sensors = makeRef<SensorsManager>();
    OwnServicesContext services {*sensors};
    // Both stay null until the add row asks for the selector.
    POISelectorOwner* selectorOwner = nullptr;
    UIViewController* selectorPresenter = nullptr;
    Ref<NSMutableDictionary> plan;
    Ref<NavPlanEditor> editor;
    // Two legs due north of 0.1 degree each (11,122 m); the way back south.
    Ref<NSMutableDictionary> lszb = waypointRecord("LSZB", 46.8, 7.5), lspl = waypointRecord("LSPL", 46.9, 7.5),
                             lszg = waypointRecord("LSZG", 47.0, 7.5), back = waypointRecord("LSZB", 46.8, 7.5);
};

TEST_F(NavPlanEditorScreenTest, AnEmptyPlanShowsOnlyTheAddRow)
{
    open(NavPlanRecord::newPlan());
    EXPECT_EQ(editor->title()->text(), localized("kLegs"));
    ASSERT_EQ(table()->numberOfRowsInSection(0), 1);
    EXPECT_EQ(table()->rectForRowAtIndexPath(row(0).get()).size.height, 44);
    UITableViewCell* add = table()->cellForRowAtIndexPath(row(0).get());
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(textOf(dynamic_cast<UILabel*>(add->contentView()->viewWithTag(1))), localized("kAddWp"));
    // The table is in editing mode from the start, since a table offers reorder controls only
    // while editing. The add row must therefore refuse moving and deleting by itself, as the next
    // checks require.
    EXPECT_TRUE(table()->isEditing());
    EXPECT_FALSE(table()->dataSource()->tableView_canMoveRowAtIndexPath(table(), row(0).get()));
    EXPECT_EQ(table()->delegate()->tableView_editingStyleForRowAtIndexPath(table(), row(0).get()),
              UITableViewCellEditingStyleNone);
}

TEST_F(NavPlanEditorScreenTest, RowsShowEachLegWithRunningTotalsAtThePlansCruiseSpeed)
{
    // The ete texts are a leg's own time, the act texts the running total, which has its own
    // format: two-digit minutes, and "-:-" for none. At 55 m/s a leg of 11,122 m takes 202 s, or
    // 3:22, and two take 404 s, or 06:44; an untruncated 55.5 would give 3:20. With 55 m/s of wind
    // from the north, the northbound ground speed is 0 and the southbound one 110 m/s, so the way
    // back takes 101 s, or 1:41.
    struct Case {
        const char* what;
        double cruise;  // < 0: none
        double windSpeed;
        const char* ete1;
        const char* act1;
        const char* ete2;
        const char* act2;
    } cases[] = {
        {"55.5 m/s counts as 55", 55.5, 0, "3:22", "03:22", "3:22", "06:44"},
        {"no cruise speed: no times", -1, 0, "-:--", "-:-", "-:--", "-:-"},
        // Into a wind as strong as the airspeed the first leg has no finite
        // time; the running time after it is none, never a negative or a
        // partial sum, though the way back has a time of its own.
        {"a leg without a finite time", 55.4, 55, "-:--", "-:-", "1:41", "-:-"},
    };
    for (const Case& c : cases) {
        Ref<NSMutableDictionary> shown = planOf({lszb, lspl, back});
        // A negative cruise leaves the key out altogether, so the case tests a missing value and
        // not a negative one.
        if (c.cruise >= 0)
            shown->setObject(NSNumber::numberWithDouble(c.cruise), nsString("cruise_speed"));
        shown->setObject(NSNumber::numberWithDouble(c.windSpeed), nsString("wind_speed"));
        shown->setObject(NSNumber::numberWithLongLong(0), nsString("wind_from"));
        open(shown);
        // Three records and the add row.
        ASSERT_EQ(table()->numberOfRowsInSection(0), 4) << c.what;
        // The first waypoint has no leg leading to it, so its row is as low as the add row and its
        // time is hidden; the two rows with a leg are 82 high.
        EXPECT_EQ(table()->rectForRowAtIndexPath(row(0).get()).size.height, 44) << c.what;
        EXPECT_EQ(table()->rectForRowAtIndexPath(row(1).get()).size.height, 82) << c.what;
        EXPECT_EQ(table()->rectForRowAtIndexPath(row(2).get()).size.height, 82) << c.what;
        EXPECT_EQ(table()->rectForRowAtIndexPath(row(3).get()).size.height, 44) << c.what;
        ASSERT_TRUE(legCell(0) && legCell(1) && legCell(2)) << c.what;
        EXPECT_TRUE(legCell(0)->eteValue()->isHidden()) << c.what;
        EXPECT_EQ(textOf(legCell(0)->ident()), "LSZB") << c.what;
        EXPECT_EQ(textOf(legCell(1)->eteValue()), c.ete1) << c.what;
        EXPECT_EQ(textOf(legCell(1)->etaValue()), c.act1) << c.what;
        EXPECT_EQ(textOf(legCell(2)->eteValue()), c.ete2) << c.what;
        EXPECT_EQ(textOf(legCell(2)->etaValue()), c.act2) << c.what;
        // 11,122 m divided by 1,852 is 6.0 nautical miles, and both legs together make 12.0.
        EXPECT_EQ(textOf(legCell(1)->accDistanceValue()), "6.0 nm") << c.what;
        EXPECT_EQ(textOf(legCell(2)->accDistanceValue()), "12.0 nm") << c.what;
        EXPECT_EQ(textOf(legCell(1)->trueCourseValue()), "000°") << c.what;
        EXPECT_EQ(textOf(legCell(2)->trueCourseValue()), "180°") << c.what;
        harness.leave();
    }
}

TEST_F(NavPlanEditorScreenTest, RemoveModeDeletesRowsAndTheActionButtonEndsIt)
{
    open(planOf({lszb, lspl, lszg}));
    // Normal mode: rows move, nothing is deleted.
    EXPECT_FALSE(table()->userDeleteRow(row(1).get()));
    EXPECT_FALSE(table()->delegate()->tableView_shouldIndentWhileEditingRowAtIndexPath(table(), row(1).get()));

    chooseAction(0);
    EXPECT_TRUE(editor->canDelete());
    // An answered sheet stays in the presenter's list until the next reset, so its title can still
    // be read here.
    EXPECT_TRUE(AlertPresenter::sharedPresenter()->shownActionSheets()[0]->title()->text() ==
                localized("choose_an_action"));
    EXPECT_TRUE(table()->delegate()->tableView_shouldIndentWhileEditingRowAtIndexPath(table(), row(1).get()));
    EXPECT_FALSE(UIDriver::moveRow(table(), 0, 0, 0, 2));  // no reordering in remove mode
    // With three records, row 3 is the add row, which offers no delete control even in remove
    // mode.
    EXPECT_EQ(table()->delegate()->tableView_editingStyleForRowAtIndexPath(table(), row(3).get()),
              UITableViewCellEditingStyleNone);  // the add row
    ASSERT_TRUE(table()->userDeleteRow(row(1).get()));
    EXPECT_EQ(identifiers(), (std::vector<std::string> {"LSZB", "LSZG"}));
    EXPECT_EQ(table()->numberOfRowsInSection(0), 3);

    // The action button now ends remove mode, without a sheet.
    AlertPresenter::sharedPresenter()->reset();
    // Called directly, because chooseAction insists on a sheet and none may appear here.
    editor->presentActions();
    EXPECT_TRUE(AlertPresenter::sharedPresenter()->shownActionSheets().empty());
    EXPECT_FALSE(editor->canDelete());
    EXPECT_FALSE(table()->userDeleteRow(row(0).get()));

    // Cancel changes nothing.
    chooseAction(2);
    EXPECT_FALSE(editor->canDelete());
    EXPECT_EQ(identifiers(), (std::vector<std::string> {"LSZB", "LSZG"}));
}

TEST_F(NavPlanEditorScreenTest, MovingAndReversing)
{
    open(planOf({lszb, lspl, lszg}));
    // Dragged onto the add row, the first waypoint becomes the last.
    ASSERT_TRUE(UIDriver::moveRow(table(), 0, 0, 0, 3));
    // Row 3 lies one past the last record. Taking out LSZB leaves LSPL and LSZG, and the moved
    // record goes to the end of them, never behind the add row.
    EXPECT_EQ(identifiers(), (std::vector<std::string> {"LSPL", "LSZG", "LSZB"}));
    ASSERT_TRUE(UIDriver::moveRow(table(), 0, 2, 0, 1));
    EXPECT_EQ(identifiers(), (std::vector<std::string> {"LSPL", "LSZB", "LSZG"}));
    EXPECT_EQ(table()->numberOfRowsInSection(0), 4);

    chooseAction(1);
    EXPECT_EQ(identifiers(), (std::vector<std::string> {"LSZG", "LSZB", "LSPL"}));
    // The same records, in the same array the other screens hold.
    EXPECT_EQ(NavPlanRecord::recordAtIndex(legsOf(plan.get()).get(), 0).get(), lszg.get());
    // The cell is read again to show that the table followed the reversal, not just the plan.
    EXPECT_EQ(textOf(legCell(0)->ident()), "LSZG");
    harness.leave();

    // Reversing must also cope with one record, which stays as it is, and below with none.
    open(planOf({lszb}));
    chooseAction(1);
    EXPECT_EQ(identifiers(), (std::vector<std::string> {"LSZB"}));
    harness.leave();

    open(NavPlanRecord::newPlan());
    chooseAction(1);
    EXPECT_TRUE(identifiers().empty());
}

TEST_F(NavPlanEditorScreenTest, IdentifiersTypedInTheSearchBar)
{
    open(planOf({lszb}));
    // Lower case finds LSGG: the one nearest Bern, the last waypoint.
    typeIdentifier("lsgg");
    ASSERT_EQ(identifiers(), (std::vector<std::string> {"LSZB", "LSGG"}));
    // From 46.8, 7.5 the Jura point is 0.3 degrees of latitude and 0.4 of longitude away, Geneva
    // about 0.56 and 1.39.
    EXPECT_EQ(NavPlanRecord::text(NavPlanRecord::recordAtIndex(legsOf(plan.get()).get(), 1).get(), "waypoint_name"),
              "JURA POINT");
    EXPECT_EQ(editor->searchBar()->text()->text(), "");
    EXPECT_EQ(table()->numberOfRowsInSection(0), 3);
    EXPECT_TRUE(AlertPresenter::sharedPresenter()->shownAlerts().empty());

    // Now nearest the Jura point... still that one; from Geneva's side the aerodrome.
    legsOf(plan.get())->removeAllObjects();
    // The plan is changed behind the editor's back, so the search has to take its reference point
    // from the plan at the moment of the lookup. LSGC lies within 0.1 degrees of Geneva in both
    // directions.
    legsOf(plan.get())->addObject(waypointRecord("LSGC", 46.3, 6.2));
    typeIdentifier("LSGG");
    EXPECT_EQ(NavPlanRecord::text(NavPlanRecord::recordAtIndex(legsOf(plan.get()).get(), 1).get(), "waypoint_name"),
              "GENEVA");

    // An identifier that does not exist: the plan stays, the alert says so.
    const std::vector<std::string> before = identifiers();
    typeIdentifier("xyz");
    EXPECT_EQ(identifiers(), before);
    std::vector<Ref<UIAlertView>> alerts = AlertPresenter::sharedPresenter()->shownAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title()->text(), localized("kNotFound"));
    EXPECT_EQ(editor->searchBar()->text()->text(), "");

    // The whole text is one identifier; an empty one looks nothing up.
    typeIdentifier("lsgg lszb");
    typeIdentifier("");
    EXPECT_EQ(identifiers(), before);
    // One alert for "xyz" and one for the two identifiers typed together, as nothing resets the
    // presenter in between; the empty text adds none.
    EXPECT_EQ(AlertPresenter::sharedPresenter()->shownAlerts().size(), 2u);
    // Both answered, so that no later question takes their answers.
    UIDriver::answerAlert(0);
    UIDriver::answerAlert(0);
    NSRunLoop::mainRunLoop()->runOnce();
}

TEST_F(NavPlanEditorScreenTest, TheAddRowOpensTheSelectorWhoseChoiceIsAppended)
{
    open(planOf({lszb}));
    // With one record, row 1 is the add row.
    UIDriver::selectRow(table(), 0, 1);
    EXPECT_EQ(selectorOwner, editor.get());
    // The navigation controller presents the selector, not the editor inside it.
    EXPECT_EQ(selectorPresenter, harness.navigation());
    EXPECT_FALSE(table()->isEditing());
    EXPECT_EQ(table()->indexPathForSelectedRow(), nullptr);

    Ref<NSMutableDictionary> chosen = waypointRecord("LSPL", 46.9, 7.5);
    // Any object will do as the symbol: the editor must drop it from its own copy and leave the
    // caller's record untouched, which the two checks after the append tell apart.
    chosen->setObject(nsString("an image"), nsString("waypoint_symbol"));
    selectorOwner->takeSelectedWaypoint(chosen, nullptr);
    ASSERT_EQ(identifiers(), (std::vector<std::string> {"LSZB", "LSPL"}));
    EXPECT_FALSE(NavPlanRecord::recordAtIndex(legsOf(plan.get()).get(), 1)->objectForKey(nsString("waypoint_symbol").get()));
    EXPECT_TRUE(chosen->objectForKey(nsString("waypoint_symbol").get()));
    EXPECT_EQ(table()->numberOfRowsInSection(0), 3);

    // The edit toggle brings editing back.
    editor->editWaypoint();
    EXPECT_TRUE(table()->isEditing());
}

TEST_F(NavPlanEditorScreenTest, ClosingTheEditorSavesThePlan)
{
    // Presented over the application's root, as the plan list opens it.
    Ref<UIViewController> root = makeRef<UIViewController>();
    // Cancel has the application's root screen dismiss what it presents, so this test needs a real
    // root with the editor's navigation controller over it, which open() does not provide.
    harness.show(root);
    plan = planOf({lszb, lspl});
    plan->setObject(nsString("Bern north"), nsString("waypoint_name"));
    editor = NavPlanEditor::tempController(services.context);
    editor->setNavigationPlan(plan);
    root->presentViewController(makeRef<UINavigationController>(editor), false);
    // An edit made on screen, so that the file read back below can prove it was saved.
    typeIdentifier("lszb");

    // Cancel does not discard anything: the plan is saved because the screen goes away.
    editor->cancel(nullptr);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_FALSE(table()->isEditing());
    // The plan started without a "saveName"; saving puts a fresh one into the plan itself, and the
    // editor holds the same string object.
    Ref<NSString> saveName = NavPlanRecord::string(plan.get(), "saveName");
    ASSERT_TRUE(saveName);
    EXPECT_EQ(editor->saveName().get(), saveName.get());
    Ref<NSMutableDictionary> saved = NavplansController::readPlan(
        NavplansController::savePath()->stringByAppendingPathComponent((saveName->text() + ".nav").c_str()).get());
    ASSERT_TRUE(saved);
    EXPECT_EQ(NavPlanRecord::text(saved.get(), "waypoint_name"), "Bern north");
    Ref<NSArray> legs = NavPlanRecord::legs(saved.get());
    ASSERT_EQ(legs->count(), 3u);
    // The third record carries the name from the database, so it is the typed waypoint that
    // reached the file.
    EXPECT_EQ(NavPlanRecord::text(NavPlanRecord::recordAtIndex(legs.get(), 2).get(), "waypoint_name"), "BERN BELP");
}

// build/snapshots/navplan-legs-editor.png: the legs of a plan with times, as
// a person checks them.
TEST_F(NavPlanEditorScreenTest, Snapshot)
{
    Ref<NSMutableDictionary> shown = planOf({lszb, lspl, lszg});
    shown->setObject(NSNumber::numberWithDouble(55.5), nsString("cruise_speed"));
    open(shown);
    std::unique_ptr<TestBitmap> picture = harness.snapshot("navplan-legs-editor.png");
    ASSERT_TRUE(picture);
    const PixelProbe p = picture->pixels();
    // Row 2 is the second leg, as row 0 has none. Converting to a null view gives window
    // coordinates, which match the picture's layout.
    const CGRect second = table()->convertRectToView(table()->rectForRowAtIndexPath(row(2).get()), nullptr);
    // Layout is in points and the probe in pixels, so the row's corners are multiplied by this
    // ratio. The colour test asks for little red and a middling blue, which leaves out both a
    // white background and black text.
    const double scale = p.width() / harness.window()->bounds().size.width;
    // The second leg's row carries dark blue figures.
    EXPECT_GT(p.count(static_cast<int>(second.origin.x * scale), static_cast<int>(second.origin.y * scale),
                      static_cast<int>((second.origin.x + second.size.width) * scale),
                      static_cast<int>((second.origin.y + second.size.height) * scale),
                      [](Rgba q) { return q.r < 100 && q.b > 60 && q.b < 200; }),
              200);
}

}  // namespace
