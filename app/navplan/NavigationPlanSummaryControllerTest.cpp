/*
 * Drives the navigation plan summary screen in a phone harness and checks what it shows, stores,
 * saves and mails. The fixture builds a plan of three waypoints and hands that same dictionary to
 * the screen, so edits can be read straight back from it. Input arrives as taps, typed text and
 * answers to the action sheet; results are read from the table rows, the plan, the route's dirty
 * flag and the saved .nav file. Plan values and device settings have to be in place before the
 * screen is opened, since it takes them up from there.
 */
#include "app/navplan/NavigationPlanSummaryController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/documents/MailBackup.h"
#include "app/navplan/NavPlanEditor.h"
#include "app/navplan/NavPlanTestSupport.h"
#include "app/navplan/NavigationCell.h"
#include "app/navplan/NavplansController.h"
#include "app/testing/OwnServicesContext.h"
#include "app/testing/ScreenHarness.h"
#include "platform/foundation/NSKeyedUnarchiver.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/mail/MFMailComposeViewController.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UITabBarController.h"
#include "qlx/localisation/BaseLocalizationManager.h"

namespace {

// Plans store wind speed in metres per second while the screen shows knots: 5 m/s × 1.9438445 =
// 9.72 kts.
constexpr double kKnotsPerMps = 1.9438445;

// Expected texts come from the same string tables as the screen's, so the checks don't depend on
// the language in use.
std::string localized(const char* key) { return localizedNSString(nsString(key).get())->text(); }

std::string textOf(const UITextContent* label) { return label && label->text() ? label->text()->text() : "<none>"; }

// Takes the section first, the reverse of indexPathForRow, so at(2, 1) is the second row of the
// third section.
Ref<NSIndexPath> at(long section, long row) { return NSIndexPath::indexPathForRow(row, section); }

// Holds one screen, its services and its plan for a single test. Members are built in the order
// they are declared and destroyed in reverse, and several initialisers use an earlier member, so
// the order below matters.
class NavigationPlanSummaryTest : public ::testing::Test {
protected:
    NavigationPlanSummaryTest()
    {
        aircraft.useAircraft(50.9, 30);
        harness.useContext(services.context);
        plan = NavPlanRecord::newPlan();
        // Three points on one meridian, 0.1° of latitude apart, give two legs due north of 6 nm
        // each. The distance, time and wind checks rest on this geometry.
        for (const auto& record : {waypointRecord("LSZB", 46.8, 7.5), waypointRecord("LSPL", 46.9, 7.5),
                                   waypointRecord("LSZG", 47.0, 7.5)})
            legsOf(plan.get())->addObject(record);
        plan->setObject(nsString("Alps"), nsString("waypoint_name"));
    }
    // The screen is left while the services and the plan still exist, because leaving it can save
    // the plan; the members go only after this body has run.
    ~NavigationPlanSummaryTest() override { harness.leave(); }

    // Makes a new controller on each call but passes the same plan, which must be set before the
    // screen is shown. Changes made to the plan by an earlier screen therefore carry over.
    void open()
    {
        summary = NavigationPlanSummaryController::tempController(services.context);
        summary->setNavigationPlan(plan);
        harness.showInNavigation(summary);
    }
    // The field emptied, the text typed and return pressed, as a pilot edits it.
    void enter(UITextField* field, const std::string& text)
    {
        // The field's row scrolled into view first.
        const long section = field == summary->nameField() ? 0 : 2;
        // Gives section 0, row 0 for the name, section 2, row 0 for the wind direction and section
        // 2, row 1 for the wind speed.
        const long row = field == summary->windSpeedField() ? 1 : 0;
        summary->tableView()->scrollToRowAtIndexPath(at(section, row).get());
        // Emptied directly so that the typed text replaces the old value instead of being added to
        // it.
        field->setText(nsString(""));
        ASSERT_TRUE(UIDriver::tap(field));
        if (!text.empty())
            ASSERT_TRUE(UIDriver::type(text));
        // Return ends the editing, which is when the final value is stored. A failed ASSERT in
        // this helper leaves the helper only; the calling test goes on.
        ASSERT_TRUE(UIDriver::pressReturn());
    }
    // Joins title and value as "title=value" so one comparison covers both. The table has no cell
    // for a row that is scrolled out of sight, which then reads as "<hidden>".
    std::string row(long section, long index) const
    {
        UITableViewCell* cell = summary->tableView()->cellForRowAtIndexPath(at(section, index).get());
        if (!cell)
            return "<hidden>";
        return textOf(cell->textLabel()) + "=" + textOf(cell->detailTextLabel());
    }
    // Opens the action sheet and answers it by button index: 0 duplicates the plan, 1 mails it and
    // 2 cancels.
    void chooseAction(long button)
    {
        // Clears sheets recorded earlier, so the count of one below is about this sheet alone.
        AlertPresenter::sharedPresenter()->reset();
        summary->presentActions();
        ASSERT_EQ(AlertPresenter::sharedPresenter()->shownActionSheets().size(), 1u);
        UIDriver::answerAlert(button);
        // One turn of the run loop lets work that was queued by the answer finish before the test
        // looks at the result.
        NSRunLoop::mainRunLoop()->runOnce();
    }
    // Reads the plan back from disk by its save name, so checks on the result concern the written
    // file and not the dictionary in memory.
    static Ref<NSMutableDictionary> savedPlan(const NSString* saveName)
    {
        return NavplansController::readPlan(
            NavplansController::savePath()->stringByAppendingPathComponent((saveName->text() + ".nav").c_str()).get());
    }
    // The fallback of -999 lies outside the wind limits, so a key that was never stored can't pass
    // for a stored 0.
    double stored(const char* key) const { return NavPlanRecord::doubleValue(plan.get(), key, -999); }

    // Comes before harness, whose initialiser takes this object's device.
    DeviceWithAircraft aircraft;
    ScreenHarness harness {UIDeviceProfile::phone(), &aircraft.device()};
    Ref<SensorsManager> sensors = makeRef<SensorsManager>();
    OwnServicesContext services {*sensors};
    // A reference into services, so it has to be declared after it.
    ActiveRoute& route = *services.route;
    Ref<NSMutableDictionary> plan;
    Ref<NavigationPlanSummaryController> summary;
};

TEST_F(NavigationPlanSummaryTest, TotalsAndTheDefaultAircraft)
{
    open();
    EXPECT_EQ(summary->title()->text(), localized("kSummary"));
    EXPECT_EQ(summary->tableView()->numberOfSections(), 3);
    EXPECT_EQ(summary->tableView()->headerTitleForSection(2), localized("kWind"));
    EXPECT_EQ(textOf(summary->nameField()), "Alps");
    // Three waypoints make two legs, and 0.2° of latitude × 60 nm per degree gives the 12.0 nm
    // below.
    EXPECT_EQ(row(0, 1), localized("kLegs") + "=2");
    EXPECT_EQ(row(0, 2), localized("kDistance") + "=12.0 nm");
    EXPECT_EQ(row(0, 3), localized("kEstimatedTime") + "=7:24");
    // Fuel follows from time and flow: 7:24 is 444 s, and 30 × 444 / 3600 = 3.70.
    EXPECT_EQ(row(0, 4), localized("kEstimatedFuel") + "=3.70 kg");
    EXPECT_EQ(textOf(summary->tableView()->cellForRowAtIndexPath(at(1, 0).get())->textLabel()), "HB-T1");
    EXPECT_EQ(textOf(summary->aircraftSpeedField()), "99");  // 50.9 m/s in knots
    EXPECT_EQ(textOf(summary->windSpeedUnitLabel()), "kts");
    EXPECT_FALSE(summary->aircraftSpeedField()->isEnabled());
    // The first screen is left before the default aircraft is taken away, so the second one starts
    // without it.
    harness.leave();

    // Without a default aircraft: the placeholder, no speed, no time, no fuel.
    Aircraft::setDefaultAircraft(nullptr);
    open();
    UITableViewCell* aircraftRow = summary->tableView()->cellForRowAtIndexPath(at(1, 0).get());
    EXPECT_EQ(textOf(aircraftRow->textLabel()), localized("kNoneSelected"));
    EXPECT_EQ(textOf(summary->aircraftSpeedField()), localized("kNA"));
    EXPECT_EQ(textOf(summary->aircraftFuelFlowField()), localized("kNA"));
    EXPECT_EQ(row(0, 3), localized("kEstimatedTime") + "=-:--");
    EXPECT_EQ(row(0, 4), localized("kEstimatedFuel") + "=" + localized("kNA"));
}

TEST_F(NavigationPlanSummaryTest, TheWindIsStoredWithinItsLimits)
{
    open();
    // One row of the table: what is typed, what the plan must then hold, and what the fields must
    // then show. The stored speed is given in knots and compared after conversion.
    struct Case {
        const char* speed;
        const char* direction;
        double storedKnots;
        long long storedFrom;
        const char* shownSpeed;
        const char* shownFrom;
    } cases[] = {
        {"101", "361", 0, 0, "0", "000"},
        {"100", "360", 100, 360, "100", "360"},
        // As the field ends editing the whole number it shows is stored again.
        {"12.6", "5", 13, 5, "13", "005"},
        {"-5", "-1", 0, 0, "0", "000"},
        {"wind", "north", 0, 0, "0", "000"},
        {"", "", 0, 0, "0", "000"},
    };
    // Speeds from 0 to 100 and directions from 0 to 360 are accepted. A value outside is stored as
    // 0, not pulled to the nearest limit: 101 becomes 0, while 100 stays. Text that isn't a number
    // and an empty field also give 0. The cases run on one open screen, so each must overwrite
    // what the one before left behind.
    for (const Case& c : cases) {
        enter(summary->windSpeedField(), c.speed);
        enter(summary->windDirectionField(), c.direction);
        EXPECT_NEAR(stored("wind_speed") * kKnotsPerMps, c.storedKnots, 1e-9) << c.speed;
        EXPECT_EQ(stored("wind_from"), c.storedFrom) << c.direction;
        EXPECT_EQ(textOf(summary->windSpeedField()), c.shownSpeed) << c.speed;
        EXPECT_EQ(textOf(summary->windDirectionField()), c.shownFrom) << c.direction;
    }
    // The figures take the stored wind: 20 kts on the nose slows the route.
    enter(summary->windSpeedField(), "40");
    // Both legs run due north, so wind from 360 is a pure headwind.
    enter(summary->windDirectionField(), "360");
    EXPECT_EQ(row(0, 3), localized("kEstimatedTime") + "=" +
                             NavPlanEditor::eteValueForLegs(NavPlanRecord::legs(plan.get()).get(), plan.get()));
    // The line above compares with the editor's own calculation, which would also agree if both
    // ignored the wind. Ruling out the calm time of 7:24 closes that gap.
    EXPECT_NE(row(0, 3), localized("kEstimatedTime") + "=7:24");
}

TEST_F(NavigationPlanSummaryTest, OnlyARealChangeMarksTheActivePlanDirtyAndLeavingSavesAndClearsIt)
{
    // A plan from a file: 5 m/s (9.7 kts, shown 10) and a speed of its own.
    plan->setObject(NSNumber::numberWithDouble(5), nsString("wind_speed"));
    plan->setObject(NSNumber::numberWithLongLong(270), nsString("wind_from"));
    plan->setObject(NSNumber::numberWithDouble(55.5), nsString("cruise_speed"));
    int refreshes = 0;
    // Registered for this route as the sender, so notifications posted by another object aren't
    // counted. The counter's address serves as the observer's identity for the removal at the end.
    NSNotificationCenter::defaultCenter()->addObserver(
        &refreshes, [&refreshes](NSNotification*) { ++refreshes; },
        nsString(ActiveRoute::kActiveRouteNeedsRefreshNotification).get(), &route);
    open();
    // Each value typed here equals what its field already shows, so the plan must not count as
    // changed, although 10 kts is not exactly the stored 5 m/s.
    enter(summary->windSpeedField(), "10");
    enter(summary->windDirectionField(), "270");
    enter(summary->nameField(), "Alps");
    EXPECT_FALSE(route.isDirty());
    // The plan's own speed is already gone while the screen is still open, and its removal doesn't
    // mark the route dirty either.
    EXPECT_FALSE(plan->objectForKey(nsString("cruise_speed").get()));

    enter(summary->nameField(), "Alps east");
    EXPECT_TRUE(route.isDirty());

    // Covering the summary with another controller makes it disappear, which triggers the save,
    // clears the dirty flag and posts a single refresh.
    harness.navigation()->pushViewController(makeRef<UIViewController>(), false);
    EXPECT_FALSE(route.isDirty());
    EXPECT_EQ(refreshes, 1);
    Ref<NSString> saveName = NavPlanRecord::string(plan.get(), "saveName");
    ASSERT_TRUE(saveName);
    Ref<NSMutableDictionary> saved = savedPlan(saveName.get());
    ASSERT_TRUE(saved);
    EXPECT_EQ(NavPlanRecord::text(saved.get(), "waypoint_name"), "Alps east");
    EXPECT_FALSE(saved->objectForKey(nsString("cruise_speed").get()));
    // Typing the shown 10 did rewrite the wind, though it didn't count as a change: 10 / 1.9438445
    // = 5.144 m/s is saved in place of 5.
    EXPECT_NEAR(NavPlanRecord::doubleValue(saved.get(), "wind_speed", 0), 10 / kKnotsPerMps, 1e-9);
    // The block refers to a local counter that ends with this test, so the registration is taken
    // out here.
    NSNotificationCenter::defaultCenter()->removeObserver(&refreshes);
}

TEST_F(NavigationPlanSummaryTest, DuplicatingWritesACopyAndKeepsTheFirstFile)
{
    open();
    // Gives the plan its first save name and file, which the duplicate must leave untouched.
    summary->save(nullptr);
    Ref<NSString> first = NavPlanRecord::string(plan.get(), "saveName");
    ASSERT_TRUE(first);

    // The open plan itself becomes the copy: it gets a new save name and title, while the file
    // under the first name keeps the old title.
    chooseAction(0);
    Ref<NSString> second = NavPlanRecord::string(plan.get(), "saveName");
    ASSERT_TRUE(second);
    EXPECT_NE(second->text(), first->text());
    EXPECT_EQ(textOf(summary->nameField()), "Alps copy");
    EXPECT_EQ(NavPlanRecord::text(savedPlan(first.get()).get(), "waypoint_name"), "Alps");
    EXPECT_EQ(NavPlanRecord::text(savedPlan(second.get()).get(), "waypoint_name"), "Alps copy");
    // The record list holds waypoints, so the copy has three entries for its two legs.
    EXPECT_EQ(NavPlanRecord::legs(savedPlan(second.get()).get())->count(), 3u);

    // A plan without a title is copied as an untitled one.
    enter(summary->nameField(), "");
    chooseAction(0);
    EXPECT_EQ(NavPlanRecord::text(plan.get(), "waypoint_name"), localized("kUntitled") + " copy");

    // Cancel does nothing.
    Ref<NSString> before = NavPlanRecord::string(plan.get(), "saveName");
    // An unchanged save name shows that no further copy was made.
    chooseAction(2);
    EXPECT_EQ(NavPlanRecord::string(plan.get(), "saveName")->text(), before->text());
}

TEST_F(NavigationPlanSummaryTest, TheMailCarriesALinkThatRestoresThePlan)
{
    open();
    chooseAction(1);
    auto* composer = dynamic_cast<MFMailComposeViewController*>(summary->presentedViewController());
    ASSERT_NE(composer, nullptr);
    const MailMessage& mail = composer->message();
    EXPECT_TRUE(mail.bodyIsHTML);
    EXPECT_NE(mail.body.find(localized("kClickToInstall")), std::string::npos);
    const std::size_t start = mail.body.find("pelinpro://importdata?");
    ASSERT_NE(start, std::string::npos);
    // Cuts the link at the next single quote, which ends it in the HTML body.
    const std::string link = mail.body.substr(start, mail.body.find('\'', start) - start);
    // Goes the whole way back: link to data, data to archive, archive to a dictionary that holds
    // the plan under "navigationPlan".
    Ref<MailBackup> backup = MailBackup::tempDataFromRestorationURL(link);
    ASSERT_TRUE(backup->getRestoredData());
    Ref<NSError> error;
    Ref<NSObject> archive = NSKeyedUnarchiver::unarchivedPlainObjectWithData(backup->getRestoredData(), &error);
    auto* carried = dynamic_cast<NSDictionary*>(archive.get());
    ASSERT_NE(carried, nullptr);
    auto* restored = dynamic_cast<NSDictionary*>(carried->objectForKey(nsString("navigationPlan").get()).get());
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(NavPlanRecord::text(restored, "waypoint_name"), "Alps");
    EXPECT_EQ(NavPlanRecord::legs(restored)->count(), 3u);

    // Sending must also close the composer, so the summary is left with nothing presented.
    composer->send();
    EXPECT_EQ(summary->presentedViewController(), nullptr);
    EXPECT_EQ(MFMailComposeViewController::sentMails().size(), 1u);
}

TEST_F(NavigationPlanSummaryTest, WithoutMailTheAlertSaysSo)
{
    UIDeviceProfile noMail = UIDeviceProfile::phone();
    // Changes a copy of the phone profile, which is put in place before the screen opens.
    noMail.canSendMail = false;
    harness.useDevice(noMail);
    open();
    chooseAction(1);
    EXPECT_EQ(summary->presentedViewController(), nullptr);
    std::vector<Ref<UIAlertView>> alerts = AlertPresenter::sharedPresenter()->shownAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->message()->text(), localized("email_not_configured"));
    // Answered, so that no later question takes this one's answer.
    UIDriver::answerAlert(0);
    NSRunLoop::mainRunLoop()->runOnce();
}

// The plan editor's two tabs over one plan: once the summary has been left,
// the plan's own speed is gone and the legs show no times any more.
TEST_F(NavigationPlanSummaryTest, TheLegsLoseTheirTimesOnceTheSummaryIsLeft)
{
    // A speed in the plan itself is what gives the legs list its times, so one is set before
    // either tab is shown.
    plan->setObject(NSNumber::numberWithDouble(55.5), nsString("cruise_speed"));
    Ref<NavPlanEditor> legs = NavPlanEditor::tempController(services.context);
    legs->setNavigationPlan(plan);
    summary = NavigationPlanSummaryController::tempController(services.context);
    summary->setNavigationPlan(plan);
    Ref<UITabBarController> tabs = makeRef<UITabBarController>();
    tabs->setViewControllers({legs, summary});
    harness.show(tabs);
    // Reads the second row, whose time belongs to the leg from the first waypoint to the second.
    // The table is asked again on each call, so a cell rebuilt after a tab change is seen.
    const auto legTime = [&legs] {
        auto* cell = dynamic_cast<NavigationCell*>(
            legs->waypointsTable()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0).get()));
        return cell ? textOf(cell->eteValue()) : std::string("<none>");
    };
    EXPECT_EQ(legTime(), "3:22");
    tabs->setSelectedIndex(1);
    // Going back to the first tab makes the summary disappear, so the plan is saved without its
    // speed.
    tabs->setSelectedIndex(0);
    // The list doesn't fall back on the default aircraft's 50.9 m/s, though the summary does use
    // it for its totals.
    EXPECT_EQ(legTime(), "-:--");
    Ref<NSMutableDictionary> saved = savedPlan(NavPlanRecord::string(plan.get(), "saveName").get());
    ASSERT_TRUE(saved);
    EXPECT_FALSE(saved->objectForKey(nsString("cruise_speed").get()));
}

// build/snapshots/navplan-summary.png, as a person checks it.
TEST_F(NavigationPlanSummaryTest, Snapshot)
{
    plan->setObject(NSNumber::numberWithDouble(10 / kKnotsPerMps), nsString("wind_speed"));
    plan->setObject(NSNumber::numberWithLongLong(5), nsString("wind_from"));
    open();
    std::unique_ptr<TestBitmap> picture = harness.snapshot("navplan-summary.png");
    ASSERT_TRUE(picture);
    const PixelProbe p = picture->pixels();
    // Converts view points to picture pixels: a 640 pixel picture of a 320 point window gives 2.
    const double scale = p.width() / harness.window()->bounds().size.width;
    // A null target converts to window coordinates, the same origin the picture is measured from.
    const CGRect time = summary->tableView()->convertRectToView(
        summary->tableView()->rectForRowAtIndexPath(at(0, 3).get()), nullptr);
    // The time's value in dark blue on the right of its row.
    EXPECT_GT(p.count(static_cast<int>(CGRectGetMidX(time) * scale), static_cast<int>(time.origin.y * scale),
                      static_cast<int>(CGRectGetMaxX(time) * scale), static_cast<int>(CGRectGetMaxY(time) * scale),
                      [](Rgba q) { return q.r < 100 && q.b > 60 && q.b < 200; }),
              50);
}

}  // namespace
