/*
 * Drives one time log through its public calls and checks the texts, dates and windows it
 * produces, with a hand-moved clock standing in for real time. The fixture owns a temporary
 * device, the clock and the log; tests put times into the log, move the clock and run the main
 * loop, then read the badge, the fuel overlay or the table rows. Settings go through the standard
 * user defaults, and saved state goes in and out as a dictionary. Timer-driven behaviour needs
 * enableTimer first and then tick, because moving the clock alone runs no timers. The later tests
 * also reach the log through the shared current-flight instance and through a screen with its time
 * editor.
 */
#include "app/navplan/TimeController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/navplan/AerodromesTestSupport.h"
#include "app/navplan/FlightLogValues.h"
#include "app/sensors/FlightRecorderTimes.h"
#include "app/testing/ScreenHarness.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/testing/NSStringText.h"
#include "platform/ui/UIColor.h"

namespace {

using V = FlightLogValues;

// 2026-03-01 10:00:00 UTC.
constexpr double kTen = 1772359200;

Ref<NSNumber> seconds(double value)
{
    return NSNumber::numberWithDouble(value);
}

Ref<NSDate> at(double value)
{
    return NSDate::dateWithTimeIntervalSince1970(value);
}

// Writes to the standard defaults rather than to a log, so one call changes the static formatters
// and existing logs alike.
void setSetting(const char* key, Ref<NSObject> value)
{
    NSUserDefaults::standardUserDefaults()->setObject(std::move(value), nsString(key));
}

class TimeControllerTest : public ::testing::Test {
protected:
    // The members are already built when this body runs, so the clock is alive when its address is
    // handed over. The log is created before that, while the manual clock is not yet the current
    // one.
    TimeControllerTest() { PlatformClock::setCurrent(&clock); }
    ~TimeControllerTest() override
    {
        // The timer stops while the log and the clock both still exist. Unsetting the clock
        // afterwards matters because the clock member is destroyed right after this body, and the
        // platform would otherwise keep a pointer to it.
        log->disableTimer();
        PlatformClock::setCurrent(nullptr);
    }

    // Moves the clock a second at a time, running the main loop's timers.
    void tick(int count = 1)
    {
        // Advancing by the whole count and running the loop once would give the timers a single
        // chance to fire. With one pass per second, tick(4) gives a one-second timer four turns,
        // which the badge and blink checks count on.
        for (int i = 0; i < count; ++i) {
            clock.advance(1);
            NSRunLoop::mainRunLoop()->runOnce();
        }
    }

    std::string badge() { return textOf(log->tabBarItem()->badgeValue()); }

    // Declared first, so the device is set up before the log and torn down after it.
    TemporaryDevice device;
    ManualClock clock {kTen};
    Ref<TimeController> log = TimeController::createTimerController();
};

// Both ends are cut to whole minutes before they are subtracted. From 09:58:30 to 11:10:10 is 71
// min 40 s, yet 11:10 minus 09:58 gives 72 minutes: "01:12", or 72 / 60 = "1.20". In the second
// case a single second crosses a minute boundary and counts as one minute, 1 / 60 rounded to
// "0.02". An end before the start gives question marks, and a start of 0 reads as not set.
TEST_F(TimeControllerTest, TotalsCountWholeMinutesInEitherForm)
{
    struct Case {
        double start, end;
        const char* minutes;
        const char* decimal;
    } cases[] = {
        {kTen - 90, kTen + 4210, "01:12", "1.20"},  // 09:58:30 to 11:10:10
        {kTen + 59, kTen + 60, "00:01", "0.02"},     // the seconds never count
        {kTen, kTen + 90 * 60, "01:30", "1.50"},
        {kTen, kTen + 6000 * 60, "100:00", "100.00"},
        {kTen + 60, kTen, "?? : ??", "?"},
        {0, kTen, "- : -", "-"},
    };
    // The same log serves both passes, so the setting has to be read when a total is formatted and
    // not when the log is created.
    for (bool decimal : {false, true}) {
        setSetting("timeTotalAsDecimal", NSNumber::numberWithBool(decimal));
        for (const Case& c : cases) {
            EXPECT_EQ(TimeController::formattedTotalForStartInterval(seconds(c.start).get(), seconds(c.end).get()),
                      decimal ? c.decimal : c.minutes)
                << c.start << " " << c.end;
            // In the interval form 0 means not set. As a date it would be a real moment in 1970,
            // so the case with start 0 is kept away from the date form, where null plays that
            // part.
            if (c.start > 0) {
                EXPECT_EQ(log->formattedTotalForStartDate(at(c.start).get(), at(c.end).get()),
                          decimal ? c.decimal : c.minutes);
            }
        }
        // A null at either end reads as an unset time and gives dashes, not the question marks of
        // a reversed pair.
        EXPECT_EQ(TimeController::formattedTotalForStartInterval(nullptr, seconds(kTen).get()), decimal ? "-" : "- : -");
        EXPECT_EQ(log->formattedTotalForStartDate(at(kTen).get(), nullptr), decimal ? "-" : "- : -");
        // A plain duration has no clock minutes to cut at its ends. 5430 s is 90.5 minutes: the
        // decimal form keeps the half minute, 5430 / 3600 = 1.508 or "1.51", while the other form
        // drops it and shows "01:30".
        EXPECT_EQ(TimeController::formattedTotalForDelta(5430), decimal ? "1.51" : "01:30");
        EXPECT_EQ(TimeController::formattedTotalForDelta(-1), decimal ? "?" : "?? : ??");
    }
}

TEST_F(TimeControllerTest, FlightTimesAndDatesAreFormattedInOnePlace)
{
    // The first value lies 33160 s after midnight, which is 09:12:40, so the seconds are cut and
    // not rounded. The next two are the first and last second of the same UTC day and must share
    // one export date. The last value no longer fits a signed 32-bit integer.
    struct Case {
        double seconds;
        const char* time;
        const char* exportDate;
    } cases[] = {
        {1367658760, "09:12 UTC", "2013/05/04"},
        {1367625600, "00:00 UTC", "2013/05/04"},
        {1367711999, "23:59 UTC", "2013/05/04"},
        {4102444799, "23:59 UTC", "2099/12/31"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TimeController::formatFlightTime(seconds(c.seconds).get()), c.time);
        EXPECT_EQ(TimeController::formatFlightDateForExport(seconds(c.seconds).get()), c.exportDate);
    }
    // Zero and negative intervals count as no time at all, just like null.
    for (double none : {0.0, -5.0})
        EXPECT_EQ(TimeController::formatFlightTime(seconds(none).get()), "-");
    EXPECT_EQ(TimeController::formatFlightTime(nullptr), "-");
    EXPECT_EQ(TimeController::formatFlightDateForExport(nullptr), "-");
    // Noon UTC: the same day in the system zone of any machine within eleven hours.
    EXPECT_EQ(TimeController::formatFlightDate(seconds(1367668800).get()), "5/4/13");
    EXPECT_EQ(TimeController::formatFlightDate(nullptr), "-");

    // 125 s after ten is 10:02:05, which again loses its seconds.
    log->setTakeOffDate(at(kTen + 125));
    EXPECT_EQ(log->formattedDateForTag("#takeoff"), "10:02 UTC");
    // The expected text is looked up under the same key instead of being spelled out, so the check
    // doesn't depend on the wording of the translation.
    const std::string notSet = localizedNSString(nsString("#notset").get())->text();
    EXPECT_EQ(log->formattedDateForTag("#landing"), notSet);
    // A tag the log doesn't know gives the same text as a known tag whose time is unset.
    EXPECT_EQ(log->formattedDateForTag("#other"), notSet);
}

TEST_F(TimeControllerTest, TheBadgeAlternatesLabelAndRunningTimeEverySecond)
{
    log->enableTimer();
    // The timer is running here but there is nothing to time, so the badge must stay null rather
    // than become an empty string. The two ticks also move the clock to 10:00:02, which the next
    // block-off time allows for.
    tick(2);
    EXPECT_FALSE(log->tabBarItem()->badgeValue()) << "no times, no badge";

    log->setBlockOffDate(at(kTen + 2 - 3725));  // 1 h 2 min 5 s ago
    // Four ticks take the running time from 1:02:05 to 1:02:09. The minute never changes, so the
    // value is the same text both times it comes up.
    std::vector<std::string> seen;
    for (int i = 0; i < 4; ++i) {
        tick();
        seen.push_back(badge());
    }
    // Whether the label or the value comes first depends on how often the mode has flipped before,
    // so either start is accepted. After that the two must alternate strictly: if the value is at
    // 0 and 2, the label is at 1 and 3.
    const bool valueFirst = seen[0] != "BLOCK";
    EXPECT_EQ(seen[valueFirst ? 1 : 0], "BLOCK");
    EXPECT_EQ(seen[valueFirst ? 3 : 2], "BLOCK");
    EXPECT_EQ(seen[valueFirst ? 0 : 1], "01:02");
    EXPECT_EQ(seen[valueFirst ? 2 : 3], "01:02");

    // A time of 0 stands for not set. In the air the badge counts from take-off, 300 s or "00:05";
    // after landing it goes back to counting from block-off, 600 s or "00:10". Once block-on is
    // set it shows the total between the two block times. A missing block-off gives "!" when the
    // value needs it. For the reversed pair, -70 minutes splits into -1 hour and -10 minutes, and
    // both parts keep their sign.
    struct Case {
        double blockOff, takeOff, landing, blockOn;
        const char* label;
        const char* value;
    } cases[] = {
        {kTen - 600, kTen - 300, 0, 0, "TFT", "00:05"},
        {kTen - 600, kTen - 300, kTen - 60, 0, "BLOCK", "00:10"},
        {0, kTen - 300, kTen - 60, 0, "BLOCK", "!"},
        {kTen - 600, 0, 0, kTen - 600 - 4200, "TT", "-1:-10"},  // block on 70 minutes before block off
        {0, 0, 0, kTen, "TT", "!"},
    };
    // This log has no timer running. The moment and the mode are passed to badgeText directly,
    // false for the label and true for the value, so no ticks are needed.
    auto fresh = TimeController::createTimerController();
    for (const Case& c : cases) {
        // All four times are set in each round, null included, so nothing from the previous case
        // can leak into the next.
        fresh->setBlockOffDate(c.blockOff > 0 ? at(c.blockOff) : nullptr);
        fresh->setTakeOffDate(c.takeOff > 0 ? at(c.takeOff) : nullptr);
        fresh->setLandingDate(c.landing > 0 ? at(c.landing) : nullptr);
        fresh->setBlockOnDate(c.blockOn > 0 ? at(c.blockOn) : nullptr);
        EXPECT_EQ(textOf(fresh->badgeText(kTen, false).get()), c.label);
        EXPECT_EQ(textOf(fresh->badgeText(kTen, true).get()), c.value) << c.label;
    }
}

TEST_F(TimeControllerTest, TheFuelReminderShowsAfterEachDueTimeUntilDismissedOrNot)
{
    // In mode 1 the first two reminders fall due 1800 s and 5400 s after take-off, here at 10:30
    // and 11:30. A reminder appears in the first second after its due time, not on it.
    log->setFuelmode(1);
    log->setTakeOffDate(at(kTen));
    log->enableTimer();
    tick(1799);
    // The window may not have been created before the first reminder, so a null window counts as
    // hidden up to this point. After the first reminder it must exist.
    EXPECT_TRUE(!log->warningWindow() || log->warningWindow()->isHidden()) << "10:29:59";
    tick();
    EXPECT_TRUE(!log->warningWindow() || log->warningWindow()->isHidden()) << "10:30:00 is not after";
    tick();
    ASSERT_TRUE(log->warningWindow());
    EXPECT_FALSE(log->warningWindow()->isHidden()) << "10:30:01";
    EXPECT_EQ(log->numberOfFuelWarnings(), 1u);
    // Dismissing hides the window and leaves the count of reminders and the schedule alone. The
    // count still reads 1 until the next due time has passed.
    log->dismissWarningView();
    EXPECT_TRUE(log->warningWindow()->isHidden());

    // From 10:30:01 another 3599 s leads exactly to 11:30:00, the last second without the second
    // reminder.
    tick(3599);
    EXPECT_TRUE(log->warningWindow()->isHidden()) << "11:30:00";
    EXPECT_EQ(log->numberOfFuelWarnings(), 1u);
    tick();
    EXPECT_FALSE(log->warningWindow()->isHidden()) << "11:30:01: dismissing cancelled nothing";
    EXPECT_EQ(log->numberOfFuelWarnings(), 2u);

    // The overlay's label blinks with the badge.
    const bool red = log->badgeModeValue();
    // The label is red while the badge mode is true. The mode is read from the log because its
    // current phase depends on the number of ticks so far; one more tick must flip the colour.
    EXPECT_EQ(log->warningLabel()->textColor()->isEqual(UIColor::redColor().get()), red);
    tick();
    EXPECT_EQ(log->warningLabel()->textColor()->isEqual(UIColor::redColor().get()), !red);

    // Mode 2 starts an hour after take-off.
    auto hourly = TimeController::createTimerController();
    hourly->setFuelmode(2);
    // The clock has moved on by hours, so the take-off times are reckoned back from its present
    // reading. With no timer on this log the check is called by hand: 3600 s after take-off is
    // still too early, 3601 s is late enough.
    const double now = clock.wallSeconds();
    hourly->setTakeOffDate(at(now - 3600));
    hourly->checkFuelIfNeeded();
    EXPECT_EQ(hourly->numberOfFuelWarnings(), 0u);
    hourly->setTakeOffDate(at(now - 3601));
    hourly->checkFuelIfNeeded();
    EXPECT_EQ(hourly->numberOfFuelWarnings(), 1u);
}

TEST_F(TimeControllerTest, TimeEditorsOpenOnSensibleDefaultsAndCountALanding)
{
    // No block-off yet: every row opens on now.
    EXPECT_DOUBLE_EQ(log->openTimeEditorForRow(TimeController::kBlockOff)->timeIntervalSince1970(), kTen);
    // Opening the empty block-off row also writes the default into the log at once, before any
    // result comes back from an editor.
    EXPECT_DOUBLE_EQ(log->blockOffDate()->timeIntervalSince1970(), kTen);

    // Blocked off yesterday (UTC): the later rows open on the block-off time.
    log->setBlockOffDate(at(kTen - 86400));
    // What decides is the UTC day of the block-off, not how long ago it was. A flight that left on
    // an earlier day is being filled in afterwards, so its own time is the nearer guess. The same
    // row would open on now if the block-off were today.
    EXPECT_DOUBLE_EQ(log->openTimeEditorForRow(TimeController::kTakeOff)->timeIntervalSince1970(), kTen - 86400);
    // A row already set opens on its own time.
    log->setLandingDate(at(kTen - 5));
    EXPECT_DOUBLE_EQ(log->openTimeEditorForRow(TimeController::kLanding)->timeIntervalSince1970(), kTen - 5);
    // Blocked off earlier today: now.
    log->setBlockOffDate(at(kTen - 3600));
    // The row has to be empty for this check, since a stored time would take precedence over both
    // defaults.
    log->setBlockOnDate(nullptr);
    EXPECT_DOUBLE_EQ(log->openTimeEditorForRow(TimeController::kBlockOn)->timeIntervalSince1970(), kTen);

    // Deleting the landing time with no landing counted still counts one.
    ASSERT_EQ(log->landingCount(), 0);
    // A null result means the time was deleted. For the landing row the count is raised from 0 to
    // 1 even so.
    log->takeTimeEditorResult(TimeController::kLanding, nullptr);
    EXPECT_FALSE(log->landingDate());
    EXPECT_EQ(log->landingCount(), 1);
    // A count that is already above 0 is left as it is: the landing result below must not turn 3
    // into 4 or back into 1.
    log->setLandingCount(3);
    log->takeTimeEditorResult(TimeController::kLanding, at(kTen));
    EXPECT_EQ(log->landingCount(), 3);
    log->takeTimeEditorResult(TimeController::kTakeOff, nullptr);
    EXPECT_FALSE(log->takeOffDate());
}

TEST_F(TimeControllerTest, PersistentStateWritesOnlyWhatIsSetAndRestoresIdentifiers)
{
    // Identifiers resolve in the aerodrome database: a navaid is no aerodrome.
    TestAerodromes aerodromes(device, {{"LFMN", 1, 43.6584, 7.2159, false, "Nice Cote d'Azur"},
                                       {"NICE", 12, 43.67, 7.2159, false, "Nice VOR"}});
    // The database has to be in place before the state is restored, because restoring is when the
    // identifiers are looked up.
    TimeLogServices services;
    services.airports = aerodromes.database();
    log->setServices(services);

    Ref<NSMutableDictionary> empty = log->persistentState();
    for (const char* absent : {"aircraft_callsign", "departure", "arrival", "blockOffDate", "takeOffDate", "landingDate",
                               "blockOnDate"})
        EXPECT_FALSE(V::objectIn(empty.get(), absent)) << absent;
    // The crew text is written even when empty, unlike the keys above. The fallback of -1 in the
    // next check shows that a landing count of 0 is really stored and not just read from a missing
    // key.
    EXPECT_EQ(textOf(V::stringIn(empty.get(), "crew").get()), "");
    EXPECT_EQ(V::integerIn(empty.get(), "landingCount", -1), 0);

    Ref<NSMutableDictionary> state = NSMutableDictionary::dictionaryWithCapacity(12);
    V::put(state.get(), "aircraft_callsign", nsString("F-GABC"));
    V::put(state.get(), "departure", nsString("LFMN"));
    V::put(state.get(), "arrival", nsString("NICE"));
    // The half second shows that times are kept as floating-point seconds and come back unrounded.
    V::putDouble(state.get(), "blockOffDate", kTen + 0.5);
    V::putDouble(state.get(), "takeOffDate", 0);  // 0 means not set
    V::putInteger(state.get(), "landingCount", 2);
    V::putInteger(state.get(), "fuelmode", 2);
    V::putInteger(state.get(), "numberOfFuelWarnings", 1);
    V::put(state.get(), "crew", nsString("J. Doe"));
    log->setPersistentState(state.get());

    // The state held just the identifier, so a latitude here proves that the whole record was
    // fetched. The arrival finds no aerodrome and keeps a dictionary with its identifier as the
    // sole entry.
    EXPECT_DOUBLE_EQ(V::doubleIn(log->departure().get(), "waypoint_latitude"), 43.6584) << "the database's record";
    EXPECT_EQ(log->arrival()->count(), 1u) << "an identifier of no aerodrome survives alone";
    EXPECT_EQ(textOf(V::stringIn(log->arrival().get(), "waypoint_id").get()), "NICE");
    EXPECT_FALSE(log->takeOffDate());
    EXPECT_EQ(textOf(log->getTheRemark().get()), "");

    // Saving writes the identifiers as plain strings again, not the records they were resolved to.
    // The 0 given for take-off is not written back, so unset times stay absent over a round trip.
    Ref<NSMutableDictionary> again = log->persistentState();
    EXPECT_EQ(textOf(V::stringIn(again.get(), "aircraft_callsign").get()), "F-GABC");
    EXPECT_EQ(textOf(V::stringIn(again.get(), "departure").get()), "LFMN");
    EXPECT_EQ(textOf(V::stringIn(again.get(), "arrival").get()), "NICE");
    EXPECT_DOUBLE_EQ(V::doubleIn(again.get(), "blockOffDate"), kTen + 0.5);
    EXPECT_FALSE(V::objectIn(again.get(), "takeOffDate"));
    EXPECT_EQ(V::integerIn(again.get(), "landingCount"), 2);
    EXPECT_EQ(V::integerIn(again.get(), "fuelmode"), 2);
    EXPECT_EQ(V::integerIn(again.get(), "numberOfFuelWarnings"), 1);
    EXPECT_EQ(textOf(V::stringIn(again.get(), "crew").get()), "J. Doe");
    EXPECT_EQ(textOf(V::stringIn(again.get(), "remarks").get()), "");

    // An empty state clears everything.
    log->setPersistentState(NSMutableDictionary::dictionaryWithCapacity(0).get());
    // Restoring replaces the old values and doesn't merge: keys absent from the dictionary reset
    // their fields to null or 0.
    EXPECT_FALSE(log->blockOffDate());
    EXPECT_FALSE(log->departure());
    EXPECT_EQ(log->fuelmode(), 0);
    EXPECT_EQ(log->landingCount(), 0);
}

TEST_F(TimeControllerTest, TheCurrentFlightsTimeLogTellsTheRecorderAboutTheFlight)
{
    // Repeated calls must return the same object, since the recorder side reads the flight from
    // it.
    TimeController* shared = TimeController::currentFlightSharedTimerController();
    EXPECT_EQ(shared, TimeController::currentFlightSharedTimerController());
    // Taken before any time is set, and the same object is asked again after each change. It must
    // therefore look the time up in the shared log on each call instead of holding a copy.
    const FlightRecorderTimes times = FlightRecorderTimes::currentFlight();
    EXPECT_FALSE(times.blockOffDate());
    shared->setBlockOffDate(at(kTen));
    ASSERT_TRUE(times.blockOffDate());
    EXPECT_DOUBLE_EQ(times.blockOffDate()->timeIntervalSince1970(), kTen);
    EXPECT_EQ(textOf(times.formatFlightTime(kTen + 125).get()), "10:02 UTC");
    // Clearing the time has to reach the recorder too, and it leaves the shared log without a
    // block-off again.
    shared->setBlockOffDate(nullptr);
    EXPECT_FALSE(times.blockOffDate());
}

// Writes the view's picture for a person to look at, and reads it back.
TEST_F(TimeControllerTest, TheScreenShowsTheFlightAndATimeRowOpensTheEditor)
{
    // The harness borrows the fixture's device, so the screen and the log work on the same one.
    ScreenHarness harness(UIDeviceProfile::phone(), &device);
    UINavigationController* navigation = harness.showInNavigation(log);

    Ref<NSMutableDictionary> state = NSMutableDictionary::dictionaryWithCapacity(8);
    V::put(state.get(), "aircraft_callsign", nsString("F-GABC"));
    V::put(state.get(), "departure", nsString("LFMN"));
    // The flight lies one UTC day back, from 09:58:30 to 11:10:10 with the landing at 11:06:40.
    // The day matters for the editor's default further down, and the odd seconds for the totals.
    V::putDouble(state.get(), "blockOffDate", kTen - 86400 - 90);
    V::putDouble(state.get(), "landingDate", kTen - 86400 + 4000);
    V::putDouble(state.get(), "blockOnDate", kTen - 86400 + 4210);
    V::putInteger(state.get(), "landingCount", 0);
    V::put(state.get(), "remarks", nsString("Pilot's first cross-country"));
    log->setPersistentState(state.get());
    // The state was restored after the screen had come up, so the appearance step is run by hand
    // before the rows are read.
    log->viewWillAppear(false);
    UITableView* table = log->timesTableview();
    ASSERT_EQ(table->numberOfSections(), 6);
    // Asks the log for a newly built cell instead of taking one from the table, so rows outside
    // the visible part can be read as well.
    auto detail = [&](long section, long row) {
        return textOf(
            log->tableView_cellForRowAtIndexPath(table, NSIndexPath::indexPathForRow(row, section).get())->detailTextLabel()->text());
    };
    EXPECT_EQ(detail(0, 0), "F-GABC");
    EXPECT_EQ(detail(1, 1), "Not Set");
    EXPECT_EQ(detail(2, 0), "09:58 UTC");
    EXPECT_EQ(detail(4, 0), "01:12");
    EXPECT_EQ(detail(5, 1), "Pilot's first cross-country");
    std::unique_ptr<TestBitmap> screen = harness.snapshot("navplan-time-log.png", nullptr, 1);
    ASSERT_TRUE(screen);

    // The empty take-off row, a UTC day after the block-off: the editor opens on the block-off time.
    UIDriver::selectRow(table, 2, 1);
    ASSERT_EQ(navigation->topViewController(), log->timeEditor());
    EXPECT_DOUBLE_EQ(log->timeEditor()->date()->timeIntervalSince1970(), kTen - 86400 - 90);
    // The new time is set in the editor alone and reaches the log when the editor is popped.
    log->timeEditor()->setAsTime(at(kTen - 86400 + 600));
    navigation->popViewControllerAnimated(false);
    // The log must have let go of its editor after this pass of the run loop, so a later row tap
    // starts with a new one.
    NSRunLoop::mainRunLoop()->runOnce();
    EXPECT_FALSE(log->timeEditor());
    EXPECT_DOUBLE_EQ(log->takeOffDate()->timeIntervalSince1970(), kTen - 86400 + 600);
    // From 10:10:00 to 11:06:40 the whole minutes give 56. This total can appear now because
    // take-off and landing are both set.
    EXPECT_EQ(detail(4, 1), "00:56");

    // The landing time deleted in the editor still counts one landing.
    UIDriver::selectRow(table, 2, 2);
    // Row 1 of the editor's action list deletes the time. The state was restored with a landing
    // count of 0, so deleting raises it to 1.
    UIDriver::selectRow(log->timeEditor()->actionView(), 0, 1);
    NSRunLoop::mainRunLoop()->runOnce();
    EXPECT_FALSE(log->landingDate());
    EXPECT_EQ(detail(3, 0), "1");

    // A change made elsewhere shows within a second.
    log->enableTimer();
    // The change goes straight to the log, past the editor. The timer started above is what has to
    // bring it to the screen.
    log->setBlockOnDate(at(kTen - 86400 + 4800));
    tick();
    // Here the cell comes from the table itself, because a newly built one would show the new time
    // even if the screen had not been refreshed. The table returns null for a row that is not
    // visible, hence the check that follows.
    const UITableViewCell* blockOn = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(3, 2).get());
    ASSERT_TRUE(blockOn);
    EXPECT_EQ(textOf(blockOn->detailTextLabel()->text()), "11:20 UTC");
    // Content height less visible height is the furthest scroll offset, which brings the last rows
    // into the picture.
    table->setContentOffset({0, table->contentSize().height - table->bounds().size.height});
    std::unique_ptr<TestBitmap> totals = harness.snapshot("navplan-time-log-totals.png", nullptr, 1);
    ASSERT_TRUE(totals);

    // The fuel reminder over the screen.
    log->setFuelmode(1);
    // Already one second past the first due time of 1800 s, so a single tick is enough to raise
    // the reminder.
    log->setTakeOffDate(at(clock.wallSeconds() - 1801));
    tick();
    ASSERT_FALSE(log->warningWindow()->isHidden());
    std::unique_ptr<TestBitmap> reminder = harness.snapshot("navplan-fuel-reminder.png", log->warningWindow(), 1);
    ASSERT_TRUE(reminder);
}

}  // namespace
