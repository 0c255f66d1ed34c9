/*
 * Drives the route screen as a user would, with taps, typed text and answered sheets, and checks
 * the table, the plan and what reaches the map and instrument hooks. Each test runs once on a
 * phone and once on a tablet. The fixture builds a small waypoint database and a screen on its own
 * context; a test then usually calls activate() with a few records and acts on the screen. The
 * plan object is shared with the screen, so the tests read edits directly from it.
 */
#include "app/navplan/ActiveNavPlan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/navplan/NavPlanTestSupport.h"
#include "app/navplan/NavigationPlanSummaryController.h"
#include "app/navplan/NavplansController.h"
#include "app/testing/EnglishTexts.h"
#include "app/testing/OwnServicesContext.h"
#include "app/testing/ScreenHarness.h"
#include "pelindor/aerodata/WaypointDatabaseTestSupport.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/mail/MFMailComposeViewController.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIDriver.h"
#include "qlx/core/BaseString.h"
#include "qlx/localisation/BaseLocalizationManager.h"
#include "qlx/storage/StoragePaths.h"

namespace {

std::string localized(const char* key) { return localizedNSString(nsString(key).get())->text(); }

// A placeholder tells a missing label or a label without text from one whose text is empty.
std::string textOf(const UILabel* label) { return label && label->text() ? label->text()->text() : "<none>"; }

// Takes the section first, the reverse of indexPathForRow, so that the tests read like "section 1,
// row 2". Section 0 holds the summary row, section 1 the waypoints.
Ref<NSIndexPath> at(long section, long row) { return NSIndexPath::indexPathForRow(row, section); }

std::vector<std::string> titlesOf(const UIActionSheet* sheet)
{
    std::vector<std::string> titles;
    for (long i = 0; i < sheet->numberOfButtons(); ++i)
        titles.push_back(sheet->buttonTitleAtIndex(i)->text());
    return titles;
}

// The parameter is true for the tablet and false for the phone.
class ActiveNavPlanScreenTest : public ::testing::TestWithParam<bool> {
protected:
    // The order counts: the database files are written and their writers gone before
    // loadDatabase() runs, and the context and device are set before the screen is made and shown,
    // so that its views are built for that device.
    ActiveNavPlanScreenTest()
    {
        { TestWaypointDatabase(device.useOwnResources() + "/UserDatabase.sql"); }
        const std::string folder = device.root() + "/waypoints";
        std::filesystem::create_directories(folder);
        StoragePaths::setWaypointsPath(BaseString::stringWithCString(folder.c_str()));
        {
            // LSZH twice: the aerodrome near Zurich and a point of that name
            // near Geneva, which the search finds only when asked near LSGG.
            TestWaypointDatabase world(folder + "/waypoints.db");
            world.add({"LSGG", 1, 46.238, 6.109, false, "GENEVA"});
            world.add({"LSZH", 1, 47.458, 8.548, false, "ZURICH"});
            world.add({"LSZH", 3, 46.3, 6.2, false, "GENEVA POINT"});
            world.add({"LSZB", 1, 46.914, 7.497, false, "BERN BELP"});
        }
        services.databases->loadDatabase();
        // Set explicitly, because the screen takes its angles from this default and the expected
        // courses must not depend on what an earlier test left.
        NSUserDefaults::standardUserDefaults()->setObject(NSNumber::numberWithLongLong(1), nsString("mapMode"));
        harness.useContext(services.context);
        if (GetParam())
            harness.useDevice(UIDeviceProfile::tablet());
        screen = makeRef<ActiveNavPlan>(services.context, sensors.get());
        // Stands in for the map and the instruments by counting or recording calls. The hooks not
        // filled in here stay empty and do nothing. They capture the fixture itself, which owns
        // the screen.
        ActiveNavPlan::Hooks hooks;
        hooks.clearAll = [this] { ++cleared; };
        // The map's part of the round trip: toggleEdit() asks through this hook, and edit mode
        // changes only because the hook calls back into the screen.
        hooks.toggleEditMode = [this] { screen->setEditMode(!screen->isEditMode()); };
        hooks.affectToInstrument = [this](const std::string& instrument, const Ref<NSMutableDictionary>& waypoint) {
            instruments.push_back(instrument + " " + NavPlanRecord::text(waypoint.get(), "waypoint_id"));
        };
        screen->setHooks(hooks);
        harness.showInNavigation(screen);
    }
    ~ActiveNavPlanScreenTest() override
    {
        // The pilot answers what is still on screen, so nothing waits for the next test's answers.
        for (const Ref<UIAlertView>& alert : AlertPresenter::sharedPresenter()->shownAlerts())
            alert->tapButtonAtIndex(0);
        for (const Ref<UIActionSheet>& sheet : AlertPresenter::sharedPresenter()->shownActionSheets())
            sheet->tapButtonAtIndex(sheet->cancelButtonIndex());
        // The screen leaves the window before the waypoint path and the default it was set up with
        // are taken away.
        harness.leave();
        StoragePaths::setWaypointsPath(nullptr);
        NSUserDefaults::standardUserDefaults()->removeObjectForKey(nsString("mapMode").get());
    }

    // Makes a plan titled "Alps" from the records and has the screen fly it. With two or more
    // records the current leg is index 1, with a single one index 0. The records are added as they
    // are, not copied by this helper.
    void activate(std::initializer_list<Ref<NSMutableDictionary>> records)
    {
        plan = NavPlanRecord::newPlan();
        plan->setObject(nsString("Alps"), nsString(NavPlanRecord::kTitleKey));
        for (const Ref<NSMutableDictionary>& record : records)
            legsOf(plan.get())->addObject(record);
        screen->affectNavigationPlan(plan);
    }
    // Reads the fixture's own plan rather than the table, so it shows whether an edit on screen
    // has reached the route's data.
    std::vector<std::string> identifiers() const
    {
        std::vector<std::string> ids;
        Ref<NSArray> legs = NavPlanRecord::legs(plan.get());
        for (std::size_t i = 0; legs && i < legs->count(); ++i)
            ids.push_back(NavPlanRecord::text(NavPlanRecord::recordAtIndex(legs.get(), i).get(), "waypoint_id"));
        return ids;
    }
    UITableView* table() const { return screen->waypointsTable(); }
    // Null when the table gives no cell for that row or one of another class, so tests check it
    // before use.
    NavigationCell* legCell(long row) const
    {
        return dynamic_cast<NavigationCell*>(table()->cellForRowAtIndexPath(at(1, row).get()));
    }
    // Null for several sheets as well as for none, so that a test fails instead of answering an
    // arbitrary one.
    UIActionSheet* onlySheet() const
    {
        const auto sheets = AlertPresenter::sharedPresenter()->shownActionSheets();
        return sheets.size() == 1 ? sheets[0].get() : nullptr;
    }
    // The user taps the button of the sheet on screen.
    void answer(long button)
    {
        UIActionSheet* sheet = onlySheet();
        // A fatal assertion in a helper leaves just the helper; the test goes on, and its later
        // expectations then fail too.
        ASSERT_TRUE(sheet);
        sheet->tapButtonAtIndex(button);
        // One turn of the run loop lets work that the answer has queued run before the test looks
        // at the result.
        NSRunLoop::mainRunLoop()->runOnce();
    }
    // Goes through the search field and the return key, so it needs edit mode: in flight mode the
    // search bar is not in the view.
    void typeIdentifiers(const std::string& text)
    {
        ASSERT_TRUE(UIDriver::tap(screen->searchBar()->searchField()));
        ASSERT_TRUE(UIDriver::type(text));
        ASSERT_TRUE(UIDriver::pressReturn());
    }

    // The screen as a pilot reads it, in its snapshots too.
    EnglishTexts english;
    TemporaryDevice device;
    ScreenHarness harness {UIDeviceProfile::phone(), &device};
    // Declared above `services`, whose initializer binds to it. Members are destroyed in reverse
    // order, so the sensors also outlive both the services and the screen. `device` stands above
    // `harness` for the same reason.
    Ref<SensorsManager> sensors = makeRef<SensorsManager>();
    OwnServicesContext services {*sensors};
    Ref<ActiveNavPlan> screen;
    Ref<NSMutableDictionary> plan;
    int cleared = 0;
    std::vector<std::string> instruments;
    // All on longitude 7.5 and 0.1 degree of latitude apart, so both legs run due north and are
    // about 11 km long. LSZB lies a little off its database position; tests of the lookup compare
    // names, not positions.
    Ref<NSMutableDictionary> lszb = waypointRecord("LSZB", 46.8, 7.5), lspl = waypointRecord("LSPL", 46.9, 7.5),
                             lszg = waypointRecord("LSZG", 47.0, 7.5);
};

TEST_P(ActiveNavPlanScreenTest, WithoutAnActivePlanThereAreNoRowsNoActionsAndSelectGoesToThePlanList)
{
    // The summary section keeps its single row even without a plan; only the waypoint section is
    // empty.
    ASSERT_EQ(table()->numberOfSections(), 2);
    EXPECT_EQ(table()->numberOfRowsInSection(0), 1);
    EXPECT_EQ(table()->numberOfRowsInSection(1), 0);
    EXPECT_FALSE(screen->navigationItem()->rightBarButtonItem());
    // No active plan: the plan list at once, no sheet.
    screen->select();
    EXPECT_FALSE(onlySheet());
    // Choosing a plan clears the map once, even when there was no route to clear.
    EXPECT_EQ(cleared, 1);
    // The list comes up modally over the window's root, inside a navigation controller of its own,
    // and is not pushed onto the screen's stack.
    auto* list = dynamic_cast<UINavigationController*>(harness.window()->rootViewController()->presentedViewController());
    ASSERT_TRUE(list);
    auto* plans = dynamic_cast<NavplansController*>(list->topViewController());
    ASSERT_TRUE(plans);
    EXPECT_TRUE(plans->isSelector());
}

TEST_P(ActiveNavPlanScreenTest, FlightModeRowsCarryTheLiveFiguresAndEditModeThePlannedOnes)
{
    activate({lszb, lspl, lszg});
    ASSERT_EQ(table()->numberOfRowsInSection(1), 3);
    EXPECT_TRUE(screen->navigationItem()->rightBarButtonItem());
    // The summary row has the height kSummaryRowHeight; the waypoint rows are taller.
    EXPECT_EQ(table()->rectForRowAtIndexPath(at(0, 0).get()).size.height, 52);
    EXPECT_EQ(table()->rectForRowAtIndexPath(at(1, 1).get()).size.height, 82);
    ASSERT_TRUE(legCell(0) && legCell(1) && legCell(2));
    EXPECT_EQ(legCell(1)->accessoryType(), UITableViewCellAccessoryDetailDisclosureButton);
    EXPECT_EQ(textOf(legCell(2)->ident()), "LSZG");
    EXPECT_FALSE(table()->isEditing());
    // In flight mode the search bar is out of the view hierarchy, not merely hidden.
    EXPECT_FALSE(screen->searchBar()->superview());
    // No fix: no arrival time for the plan.
    auto* summary = dynamic_cast<FlightSummaryCell*>(table()->cellForRowAtIndexPath(at(0, 0).get()));
    ASSERT_TRUE(summary);
    EXPECT_NE(textOf(summary->legsValue()), "<none>");
    harness.snapshot(std::string("navplan-active-flight-") + (GetParam() ? "tablet" : "phone") + ".png");

    screen->toggleEdit();
    ASSERT_TRUE(screen->isEditMode());
    EXPECT_TRUE(table()->isEditing());
    EXPECT_EQ(screen->searchBar()->superview(), screen->view());
    // The table moves down by exactly the height of the bar, so the bar covers no row. Leaving
    // edit mode must bring it back to 0, which the end of the test checks.
    EXPECT_EQ(table()->frame().origin.y, screen->searchBar()->frame().size.height);
    ASSERT_TRUE(legCell(1));
    EXPECT_EQ(legCell(1)->accessoryType(), UITableViewCellAccessoryNone);
    // Planned figures: the leg due north.
    EXPECT_EQ(textOf(legCell(1)->trueCourseValue()), "000°");
    // Without a fix there is no arrival time to show; a hidden time label, a hidden arrival label
    // or one without text each count as that.
    EXPECT_TRUE(legCell(1)->eteValue()->isHidden() || textOf(legCell(1)->etaValue()) == "<none>" ||
                legCell(1)->etaValue()->isHidden());
    harness.snapshot(std::string("navplan-active-edit-") + (GetParam() ? "tablet" : "phone") + ".png");

    screen->toggleEdit();
    EXPECT_FALSE(screen->isEditMode());
    EXPECT_FALSE(screen->searchBar()->superview());
    EXPECT_EQ(table()->frame().origin.y, 0);
}

TEST_P(ActiveNavPlanScreenTest, RowsAreDeletedAndMovedOnlyInEditModeAndNeverOntoTheSummary)
{
    activate({lszb, lspl, lszg});
    // The same gesture is refused here and accepted further down, so it is edit mode that makes
    // the difference.
    EXPECT_FALSE(table()->userDeleteRow(at(1, 1).get())) << "flight mode";
    screen->toggleEdit();
    EXPECT_FALSE(table()->userMoveRow(at(0, 0).get(), at(1, 0).get())) << "the summary stays";
    // Asked of the delegate directly, since indentation is a matter of drawing that the route's
    // data would not show.
    EXPECT_FALSE(table()->delegate()->tableView_shouldIndentWhileEditingRowAtIndexPath(table(), at(1, 0).get()));

    // Row 0 goes to the end: LSZB leaves the front and the two others move up by one.
    ASSERT_TRUE(table()->userMoveRow(at(1, 0).get(), at(1, 2).get()));
    EXPECT_EQ(identifiers(), (std::vector<std::string> {"LSPL", "LSZG", "LSZB"}));
    // A row dropped on the summary is put back.
    ASSERT_TRUE(table()->userMoveRow(at(1, 1).get(), at(0, 0).get()));
    EXPECT_EQ(identifiers(), (std::vector<std::string> {"LSPL", "LSZG", "LSZB"}));
    EXPECT_EQ(table()->numberOfRowsInSection(1), 3);
    EXPECT_EQ(table()->numberOfRowsInSection(0), 1);

    ASSERT_TRUE(table()->userDeleteRow(at(1, 0).get()));
    EXPECT_EQ(identifiers(), (std::vector<std::string> {"LSZG", "LSZB"}));
    EXPECT_EQ(table()->numberOfRowsInSection(1), 2);
    EXPECT_FALSE(screen->isDirty()) << "deleting or moving is no change of title or wind";
}

TEST_P(ActiveNavPlanScreenTest, TheRouteActionsOfferClearingOnlyOnAPhone)
{
    const bool tablet = GetParam();
    activate({lszb, lspl, lszg});
    struct Case {
        const char* action;
        std::vector<std::string> expected;
        bool saved;
    };
    // Run in this order on one plan, each case starting from what the previous one left: the first
    // reversal turns the route round, the second restores it, and the save then leaves the order
    // alone.
    const Case cases[] = {
        {"kReverseRoute", {"LSZG", "LSPL", "LSZB"}, false},
        {"kReverseRoute", {"LSZB", "LSPL", "LSZG"}, false},
        {"kSaveAsNewRoute", {"LSZB", "LSPL", "LSZG"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        // Forgets the sheets of the previous case, without which onlySheet() could find more than
        // one.
        AlertPresenter::sharedPresenter()->reset();
        const Ref<NSString> before = NavPlanRecord::string(plan.get(), NavPlanRecord::kSaveNameKey);
        screen->presentActions();
        UIActionSheet* sheet = onlySheet();
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->title()->text(), localized("choose_an_action"));
        const std::vector<std::string> titles = titlesOf(sheet);
        std::vector<std::string> expected;
        // The clear button comes first on a phone and is absent on a tablet, which shifts the
        // index of the other buttons by one. That is why the button is looked up by title.
        if (!tablet)
            expected.push_back(localized("kClear"));
        for (const char* key : {"kReverseRoute", "kSaveAsNewRoute", "send_by_mail", "kRequestBriefingAction", "cancel"})
            expected.push_back(localized(key));
        ASSERT_EQ(titles, expected);
        // Always a valid index: the comparison above has ended the test if the titles are not the
        // expected ones.
        const long button = std::find(titles.begin(), titles.end(), localized(c.action)) - titles.begin();
        answer(button);
        EXPECT_EQ(identifiers(), c.expected);
        const Ref<NSString> after = NavPlanRecord::string(plan.get(), NavPlanRecord::kSaveNameKey);
        if (c.saved) {
            ASSERT_TRUE(after);
            // Saving as a new route must give a name other than the one the plan had, if it had
            // one, so that the earlier file is not overwritten.
            EXPECT_TRUE(!before || before->text() != after->text()) << "a new file";
            EXPECT_TRUE(std::filesystem::exists(NavplansController::savePath()->text() + "/" + after->text() + ".nav"));
        } else {
            // Only the presence of a save name is compared: reversing must not save a plan that
            // had not been saved.
            EXPECT_EQ(static_cast<bool>(before), static_cast<bool>(after));
        }
    }
    EXPECT_EQ(cleared, 0);
    // Button 0 is the clear button on a phone only; on a tablet the same index would reverse the
    // route.
    if (!tablet) {
        AlertPresenter::sharedPresenter()->reset();
        screen->presentActions();
        answer(0);
        EXPECT_EQ(cleared, 1);
    }
}

TEST_P(ActiveNavPlanScreenTest, TheMailCarriesThePlanAsGPX)
{
    activate({lszb, lspl});
    // Changed after activation, so the mail must read the title when it is sent. The ampersand
    // shows where escaping belongs: it stays plain in the subject and the file name, and becomes
    // "&amp;" within the GPX text.
    plan->setObject(nsString("A & B"), nsString(NavPlanRecord::kTitleKey));
    NSUserDefaults::standardUserDefaults()->setObject(nsString("pilot@example.org"), nsString("defaultEmail"));
    screen->sendByEmail();
    // Removed before the first assertion, so that a failing one cannot leave the address behind
    // for later tests.
    NSUserDefaults::standardUserDefaults()->removeObjectForKey(nsString("defaultEmail").get());
    auto* composer = dynamic_cast<MFMailComposeViewController*>(screen->presentedViewController());
    ASSERT_TRUE(composer);
    // A reference into the composer, so it is read in full before the composer is cancelled.
    const MailMessage& mail = composer->message();
    EXPECT_EQ(mail.to, (std::vector<std::string> {"pilot@example.org"}));
    EXPECT_EQ(mail.subject, localized("kPelinFlightplan") + " \"A & B\"");
    EXPECT_FALSE(mail.bodyIsHTML);
    ASSERT_EQ(mail.attachments.size(), 1u);
    EXPECT_EQ(mail.attachments[0].fileName, "A & B.gpx");
    EXPECT_EQ(mail.attachments[0].mimeType, "text/plain");
    const std::string gpx = mail.attachments[0].data;
    EXPECT_NE(gpx.find("<gpx"), std::string::npos);
    EXPECT_NE(gpx.find("A &amp; B"), std::string::npos);
    EXPECT_NE(gpx.find("LSPL"), std::string::npos);
    // Cancelling reports to the screen as the composer's delegate, and the screen has to dismiss
    // it.
    composer->cancel();
    EXPECT_FALSE(screen->presentedViewController());
}

TEST_P(ActiveNavPlanScreenTest, IdentifiersAreLookedUpNearThePreviousFindOrTheNamedAerodrome)
{
    activate({lszb});
    screen->toggleEdit();
    AlertPresenter::sharedPresenter()->reset();
    // Lower case is accepted. LSGG comes first, so the search for LSZH would start near Geneva;
    // "@lszb" moves it to Bern, from where Zurich is about 100 km away and the point near Geneva
    // about 120 km. The aerodrome after the sign is a reference and is not added to the route.
    typeIdentifiers("lsgg lszh@lszb xyz");
    EXPECT_EQ(identifiers(), (std::vector<std::string> {"LSZB", "LSGG", "LSZH"}));
    Ref<NSArray> legs = NavPlanRecord::legs(plan.get());
    EXPECT_EQ(NavPlanRecord::text(NavPlanRecord::recordAtIndex(legs.get(), 2).get(), "waypoint_name"), "ZURICH")
        << "near LSZB, not near LSGG";
    const auto alerts = AlertPresenter::sharedPresenter()->shownAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title()->text(), localized("kWarning"));
    std::string expected = localized("kWaypointNotFound");
    // Puts the identifier in place of the two characters "%@" of the localized text, as the
    // screen's message does.
    if (const std::size_t atSign = expected.find("%@"); atSign != std::string::npos)
        expected.replace(atSign, 2, "XYZ");
    EXPECT_EQ(alerts[0]->message()->text(), expected);
    // The field is emptied even though one identifier was not found; those that were found stay in
    // the route.
    EXPECT_EQ(screen->searchBar()->text()->text(), "");
    alerts[0]->tapButtonAtIndex(0);

    // Without the aerodrome the point near the previous find is taken; two misses use the plural.
    AlertPresenter::sharedPresenter()->reset();
    // The finds are appended to the three waypoints already there, so LSGG gets index 3 and LSZH
    // index 4. This time LSZH is searched near LSGG, about 10 km from the point. A miss is
    // reported without its aerodrome: "abc@lszb" appears as ABC.
    typeIdentifiers("lsgg lszh abc@lszb xyz");
    EXPECT_EQ(NavPlanRecord::text(NavPlanRecord::recordAtIndex(NavPlanRecord::legs(plan.get()).get(), 4).get(),
                                  "waypoint_name"),
              "GENEVA POINT");
    const auto plural = AlertPresenter::sharedPresenter()->shownAlerts();
    ASSERT_EQ(plural.size(), 1u);
    std::string both = localized("kWaypointsNotFound");
    if (const std::size_t atSign = both.find("%@"); atSign != std::string::npos)
        both.replace(atSign, 2, "ABC, XYZ");
    EXPECT_EQ(plural[0]->message()->text(), both);
}

TEST_P(ActiveNavPlanScreenTest, APickedWaypointGoesToTheMapOrAnInstrument)
{
    activate({lszb, lspl, lszg});
    ASSERT_EQ(screen->currentLegIndex(), 1);
    struct Case {
        const char* button;
        long current;
        const char* instrument;
    };
    // A map choice makes the row the current leg; an instrument takes the waypoint while the
    // current leg stays at 1; cancelling changes neither.
    for (const Case& c : {Case {"kMapNextWaypoint", 2, nullptr}, Case {"VOR", 1, "VOR LSZG"},
                          Case {"ADF", 1, "ADF LSZG"}, Case {"cancel", 1, nullptr}}) {
        SCOPED_TRACE(c.button);
        // Back to leg 1 before each case, because the map case has moved it to 2.
        screen->selectLegAtIndex(1);
        instruments.clear();
        AlertPresenter::sharedPresenter()->reset();
        UIDriver::selectRow(table(), 1, 2);
        EXPECT_EQ(screen->pressedLeg(), 2);
        UIActionSheet* sheet = onlySheet();
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->title()->text(), localized("kAffectWaypoint"));
        const std::vector<std::string> titles = titlesOf(sheet);
        // The instrument names, three letters long, are button titles as they stand; longer
        // strings are keys to be localized. A new case with a three-letter key would break this
        // rule.
        const std::string wanted = std::string(c.button).size() == 3 ? c.button : localized(c.button);
        answer(std::find(titles.begin(), titles.end(), wanted) - titles.begin());
        EXPECT_EQ(screen->currentLegIndex(), c.current);
        EXPECT_EQ(instruments, c.instrument ? std::vector<std::string> {c.instrument} : std::vector<std::string> {});
    }
    // In edit mode the row is the current leg at once.
    screen->toggleEdit();
    AlertPresenter::sharedPresenter()->reset();
    // Row 0 differs from the current leg, so the change to index 0 shows that the tap had an
    // effect.
    UIDriver::selectRow(table(), 1, 0);
    EXPECT_FALSE(onlySheet());
    EXPECT_EQ(screen->currentLegIndex(), 0);
}

TEST_P(ActiveNavPlanScreenTest, TheSummaryRowOpensThePlansSummaryInAPopoverOnATabletOrPushedOnAPhone)
{
    activate({lszb, lspl});
    UIDriver::selectRow(table(), 0, 0);
    if (GetParam()) {
        ASSERT_TRUE(screen->summaryPopover());
        EXPECT_TRUE(screen->summaryPopover()->isPopoverVisible());
        // The popover has a fixed width on a tablet; on a phone the summary is pushed and takes
        // the whole screen.
        EXPECT_EQ(screen->summaryPopover()->popoverContentSize().width, 320);
        // A second tap closes it.
        UIDriver::selectRow(table(), 0, 0);
        EXPECT_FALSE(screen->summaryPopover());
        // The summary was not pushed behind the popover: the route screen is still on top of its
        // stack.
        EXPECT_EQ(screen->navigationController()->topViewController(), screen.get());
    } else {
        auto* summary = dynamic_cast<NavigationPlanSummaryController*>(screen->navigationController()->topViewController());
        ASSERT_TRUE(summary);
        // The same object, not an equal copy, so that changes made in the summary reach the route
        // being flown.
        EXPECT_EQ(summary->navigationPlan().get(), plan.get());
    }
}

// Names the two runs "Phone" and "Tablet" in the test output instead of by index.
INSTANTIATE_TEST_SUITE_P(Devices, ActiveNavPlanScreenTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Tablet" : "Phone"; });

}  // namespace
