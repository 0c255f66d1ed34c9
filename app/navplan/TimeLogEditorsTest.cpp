/*
 * Opens the editors behind the rows of a time log, changes their values as a user would and checks
 * what the log shows and stores after going back. The fixture restores a small flight into a log
 * at the root of a navigation stack; selecting a row pushes an editor, and popping it hands the
 * value back to the log. Tests therefore have to leave an editor before they look at the result.
 * One test carries the edited log on into a logbook record, and the last one covers an editor that
 * stores into the user defaults instead. The clock is set by hand, so the default times are fixed.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "app/navplan/AerodromesTestSupport.h"
#include "app/navplan/AircraftIdentEditor.h"
#include "app/navplan/CrewEditor.h"
#include "app/navplan/DeviceTimeZone.h"
#include "app/navplan/FlightLogValues.h"
#include "app/navplan/InitialTimeAndLandingsController.h"
#include "app/navplan/LandingsEditor.h"
#include "app/navplan/LocationEditor.h"
#include "app/navplan/LogsController.h"
#include "app/navplan/RemarksEditor.h"
#include "app/navplan/SetTimeController.h"
#include "app/navplan/TimeController.h"
#include "app/testing/ScreenHarness.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/testing/NSStringText.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIDatePicker.h"
#include "platform/ui/UITableViewCell.h"

namespace {

using V = FlightLogValues;

// 2026-03-01 10:00:00 UTC.
constexpr double kTen = 1772359200;
constexpr double kNiceLat = 43.6584, kNiceLon = 7.2159;

// The time log on screen in its navigation stack, with a small aerodrome
// database; its rows open the editors as a user's taps would.
class TimeLogEditorsTest : public ::testing::Test {
protected:
    TimeLogEditorsTest()
    {
        PlatformClock::setCurrent(&clock);
        TimeLogServices services;
        services.airports = aerodromes.database();
        // The services come before the state, because restoring looks the departure up in the
        // aerodrome database.
        log->setServices(services);
        Ref<NSMutableDictionary> state = NSMutableDictionary::dictionaryWithCapacity(6);
        V::put(state.get(), "aircraft_callsign", nsString("F-GABC"));
        V::put(state.get(), "departure", nsString("LFMN"));
        V::putInteger(state.get(), "landingCount", 2);
        V::put(state.get(), "crew", nsString("A. Pilot"));
        V::put(state.get(), "remarks", nsString("Local flight"));
        log->setPersistentState(state.get());
        // Shown last, so the screen comes up with the restored values already in the log.
        harness.show(navigation);
    }
    ~TimeLogEditorsTest() override
    {
        // The timer is stopped on whichever log the fixture holds by then, since a test may have
        // replaced the first one. Clock and log are both still alive here.
        log->disableTimer();
        PlatformClock::setCurrent(nullptr);
    }

    // Taps the row of the time log; the editor it pushed.
    template <class Editor>
    Editor* open(long section, long row)
    {
        // The editor is whatever lies on top of the stack after the tap. If that is another type
        // the cast gives null and the failure names the row. A fatal check can't be used in a
        // function that returns a value, so callers test the pointer themselves.
        UIDriver::selectRow(log->timesTableview(), section, row);
        auto* editor = dynamic_cast<Editor*>(navigation->topViewController());
        EXPECT_TRUE(editor) << "row " << section << "." << row;
        return editor;
    }
    // Back to the time log, as the back button does.
    void goBack() { navigation->popViewControllerAnimated(false); }

    // Builds the row anew through the log, so it reflects the log's present values whether or not
    // the table is visible or has been reloaded.
    std::string shown(long section, long row)
    {
        return textOf(log->tableView_cellForRowAtIndexPath(log->timesTableview(),
                                                          NSIndexPath::indexPathForRow(row, section).get())
                          ->detailTextLabel()
                          ->text());
    }

    // The editors use either a one-line field or a text view, and the two share no text accessor
    // here, so the kind is found by casting.
    static std::string fieldText(UIView* field)
    {
        if (auto* text = dynamic_cast<UITextField*>(field))
            return textOf(text->text());
        return textOf(dynamic_cast<UITextView*>(field)->text());
    }

    // Its texts are read before the aerodromes give the device resources of its own.
    ScreenHarness harness;
    ManualClock clock {kTen};
    // Built on the harness's device, so it must be declared after the harness. Members are
    // destroyed in reverse order, which also lets it go before that device does.
    TestAerodromes aerodromes {harness.device(),
                               {{"LFMN", 1, kNiceLat, kNiceLon}, {"LFMD", 1, 43.5420, 6.9533}}};
    Ref<TimeController> log = TimeController::createTimerController();
    // Takes the log as its root controller, so it has to follow the log in this list.
    Ref<UINavigationController> navigation = makeRef<UINavigationController>(log);
};

TEST_F(TimeLogEditorsTest, TextEditorsShowTheValueWithTheFocusAndStoreWhatWasTypedOnLeaving)
{
    struct Case {
        long section, row;
        const char* editorTitle;  // empty: the editor keeps the caller's title
        const char* shownBefore;
        const char* typed;
        const char* shownAfter;
    };
    // Typing continues after the text already there. "2" followed by "0-3" makes "20-3", of which
    // the leading integer 20 is stored. In the crew text the inner blank line stays while the line
    // break at the end is dropped, and a lone line break added to the remark leaves it unchanged.
    const Case cases[] = {
        {0, 0, "", "F-GABC", " f-gxyz", "F-GABC f-gxyz"},  // stored exactly as typed
        {3, 0, "", "2", "0-3", "20"},                      // the leading integer
        {5, 0, "Crew", "A. Pilot", "\n\nB. Pilot\n", "A. Pilot\n\nB. Pilot"},
        {5, 1, "Remark", "Local flight", "\n", "Local flight"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.section) + "." + std::to_string(c.row));
        EXPECT_EQ(shown(c.section, c.row), c.shownBefore);
        // Opened through the base type that these text editors share, so one loop can serve them
        // all.
        auto* editor = open<TimeLogFieldEditor>(c.section, c.row);
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->title() ? textOf(editor->title()) : "", c.editorTitle);
        // The field is found through the focus and not through the editor, which proves at the
        // same time that typing would go into it.
        UIView* field = dynamic_cast<UIView*>(UIResponder::currentFirstResponder());
        ASSERT_TRUE(field) << "the field has the focus";
        EXPECT_EQ(fieldText(field), c.shownBefore);
        // A text view takes the return key as a line break.
        for (const char* typed = c.typed; *typed; ++typed)
            ASSERT_TRUE(*typed == '\n' ? UIDriver::pressReturn() : UIDriver::type(std::string(1, *typed)));
        // Going back is the step that stores. Nothing is confirmed in the editor beforehand.
        goBack();
        EXPECT_EQ(shown(c.section, c.row), c.shownAfter);
    }
    // The text editors never touched the landings.
    EXPECT_EQ(log->landingCount(), 20);

    // A negative count is stored and shown as typed; no digits count as 0.
    auto* landings = open<LandingsEditor>(3, 0);
    ASSERT_TRUE(landings);
    // Setting the text replaces the old value, whereas typed keys would have been added to "20".
    landings->landingsField()->setText(nsString("-4"));
    goBack();
    EXPECT_EQ(shown(3, 0), "-4");
    EXPECT_EQ(V::integerIn(log->persistentState().get(), "landingCount"), -4) << "saved as the number typed";
    // Text with no leading digits overwrites the stored -4 with 0; the old count is not kept.
    open<LandingsEditor>(3, 0)->landingsField()->setText(nsString("many"));
    goBack();
    EXPECT_EQ(shown(3, 0), "0");

    // An emptied aircraft field stores the empty text, not nothing.
    open<AircraftIdentEditor>(0, 0)->aircraftField()->setText(nsString(""));
    goBack();
    // The pointer must be non-null although its text is empty: an emptied field and an aircraft
    // that was never set stay distinct.
    ASSERT_TRUE(log->aircraftIdent());
    EXPECT_EQ(textOf(log->aircraftIdent().get()), "");

    auto* crew = open<CrewEditor>(5, 0);
    ASSERT_TRUE(crew);
    crew->remarkView()->setText(nsString("A. Pilot\nB. Pilot\nC. Instructor"));
    std::unique_ptr<TestBitmap> picture = harness.snapshot("navplan-crew-editor.png", nullptr, 1);
    ASSERT_TRUE(picture);
    goBack();
}

// The logbook opens a stored flight in a time log of its own, without a
// flight controller: the editors fill that log, which goes back to the row.
TEST_F(TimeLogEditorsTest, EditorsOnALogbookRecordsTimeLogFitThePopoverAndStoreIntoTheRecord)
{
    auto logbook = makeRef<LogsController>();
    logbook->initializeDB();
    Ref<NSMutableDictionary> times = NSMutableDictionary::dictionaryWithCapacity(4);
    V::putDouble(times.get(), "blockOffDate", kTen);
    V::putDouble(times.get(), "blockOnDate", kTen + 3600);
    V::putInteger(times.get(), "landingCount", 1);
    Ref<NSMutableDictionary> stored = NSMutableDictionary::dictionaryWithCapacity(2);
    // The new record holds nothing but its times. Callsign, crew and remarks are absent, so the
    // values checked at the end must come from the edits.
    V::put(stored.get(), "times", times);
    ASSERT_TRUE(logbook->updateRecord(stored.get()));
    // The record is read back from the logbook before it is edited. Saving this mutable copy later
    // updates the row it came from, which the count of 1 below confirms; a dictionary built from
    // scratch had just created one.
    Ref<NSMutableDictionary> record = NSMutableDictionary::dictionaryWithDictionary(
        dynamic_cast<NSDictionary*>(logbook->allFlights()->objectAtIndex(0).get()));

    // The helpers for opening and reading rows work on the fixture's log and navigation stack, so
    // both are replaced together. Changing one alone would tap rows in one log and read the other.
    log = TimeController::createTimerController();
    TimeLogServices services;
    services.airports = aerodromes.database();
    log->setServices(services);
    log->setPersistentState(dynamic_cast<NSDictionary*>(V::objectIn(record.get(), "times").get()));
    navigation = makeRef<UINavigationController>(log);
    harness.show(navigation);

    struct Edit {
        long section, row;
        const char* typed;
    };
    // The callsign, departure and crew rows start out empty here, so the typed text is the whole
    // value. The landing row already shows 1, so its digit is appended.
    for (const Edit& edit : {Edit{0, 0, "F-GXYZ"}, Edit{1, 0, "lfmd"}, Edit{3, 0, "3"}, Edit{5, 0, "B. Pilot"},
                             Edit{5, 1, "Night"}}) {
        SCOPED_TRACE(std::to_string(edit.section) + "." + std::to_string(edit.row));
        auto* editor = open<TimeLogFieldEditor>(edit.section, edit.row);
        ASSERT_TRUE(editor);
        // Both sizes must hold for every editor in the list, whichever row it belongs to.
        EXPECT_EQ(editor->contentSizeForViewInPopover().width, 320);
        EXPECT_EQ(editor->contentSizeForViewInPopover().height, 480);
        ASSERT_TRUE(UIDriver::type(edit.typed));
        goBack();
    }
    // The times, with the departure among them, go in as one nested dictionary. Callsign, crew and
    // remarks are also put at the top level of the record, where the checks below read them.
    V::put(record.get(), "times", log->persistentState());
    V::put(record.get(), "aircraft_callsign", log->aircraftIdent());
    V::put(record.get(), "crew", log->getTheCrew());
    V::put(record.get(), "remarks", log->getTheRemark());
    ASSERT_TRUE(logbook->updateRecord(record.get()));

    const Ref<NSArray> flights = logbook->allFlights();
    ASSERT_EQ(flights->count(), 1u) << "an update, not a second row";
    const auto* again = dynamic_cast<NSDictionary*>(flights->objectAtIndex(0).get());
    const auto* storedTimes = dynamic_cast<NSDictionary*>(V::objectIn(again, "times").get());
    EXPECT_EQ(textOf(V::stringIn(again, "aircraft_callsign").get()), "F-GXYZ");
    // The test never puts a departure at the top level of the record, so this value was taken from
    // the nested times on the way through the logbook. It also shows that "lfmd" was stored in
    // upper case.
    EXPECT_EQ(textOf(V::stringIn(again, "departure").get()), "LFMD");
    EXPECT_EQ(V::integerIn(storedTimes, "landingCount"), 13) << "typed after the 1 shown";
    EXPECT_EQ(textOf(V::stringIn(again, "crew").get()), "B. Pilot");
    EXPECT_EQ(textOf(V::stringIn(again, "remarks").get()), "Night");
    EXPECT_EQ(V::doubleIn(storedTimes, "blockOnDate"), kTen + 3600) << "untouched times stay";
}

TEST_F(TimeLogEditorsTest, TimeEditorTakesUtcTimesConfirmsTheShownTimeOnLeavingAndDeletes)
{
    // Half an hour off whole hours, so a local reading would show in every wheel.
    const DeviceTimeZone kolkata("Asia/Kolkata");
    // Gives -1 for an unset take-off, which can't be confused with the times used here, so one
    // comparison covers value and presence.
    const auto takeOff = [&] { return log->takeOffDate() ? log->takeOffDate()->timeIntervalSince1970() : -1; };

    // Opened on the empty take-off row: the time log's default, now; going
    // back at once stores it.
    auto* editor = open<SetTimeController>(2, 1);
    ASSERT_TRUE(editor);
    UIDatePicker* picker = editor->datePicker();
    // The wheels read day, hour and minute. They must show UTC although the device zone says
    // otherwise, and the footer below must name the same day.
    EXPECT_EQ(picker->describeContents(), "Sun Mar 1 | 10 | 00");
    EXPECT_EQ(editor->actionView()->footerTitleForSection(0), "March 1, 2026");
    goBack();
    EXPECT_EQ(takeOff(), kTen);

    // The wheels turn in UTC and the footer follows the day chosen.
    editor = open<SetTimeController>(2, 1);
    // Each opening makes a new editor with its own picker, so the earlier pointer must not be used
    // again.
    picker = editor->datePicker();
    // The hour wheel wraps without carrying into the day: eleven steps back from 10 end at 23 on
    // March 1. The day therefore needs its own turn to reach February 28.
    ASSERT_TRUE(UIDriver::spinWheel(picker, 1, -11));  // 10 back to 23 of the same day
    ASSERT_TRUE(UIDriver::spinWheel(picker, 0, -1));
    ASSERT_TRUE(UIDriver::spinWheel(picker, 2, 45));
    EXPECT_EQ(picker->describeContents(), "Sat Feb 28 | 23 | 45");
    EXPECT_EQ(editor->actionView()->footerTitleForSection(0), "February 28, 2026");
    std::unique_ptr<TestBitmap> picture = harness.snapshot("navplan-time-editor.png", nullptr, 1);
    ASSERT_TRUE(picture);
    goBack();
    // Ten hours before 10:00 is midnight, and 15 minutes more gives 23:45 on the day before,
    // matching the wheels.
    EXPECT_EQ(takeOff(), kTen - 10 * 3600 - 15 * 60);
    EXPECT_EQ(shown(2, 1), "23:45 UTC");

    // "Set as current date & time" moves the picker to the clock's now.
    clock.advance(600);
    editor = open<SetTimeController>(2, 1);
    // A row that already has a time opens on it, although the clock has moved on by ten minutes.
    EXPECT_EQ(editor->datePicker()->date()->timeIntervalSince1970(), kTen - 10 * 3600 - 15 * 60);
    // The first action only moves the picker and leaves the editor open, so the log gets the new
    // time when the test goes back.
    UIDriver::selectRow(editor->actionView(), 0, 0);
    EXPECT_EQ(editor->datePicker()->describeContents(), "Sun Mar 1 | 10 | 10");
    goBack();
    EXPECT_EQ(takeOff(), kTen + 600);

    // "Delete date & time" goes back by itself and the time is gone.
    editor = open<SetTimeController>(2, 1);
    // This action pops the editor on its own, so there is no goBack here. The run loop gets one
    // pass before the log is checked.
    UIDriver::selectRow(editor->actionView(), 0, 1);
    EXPECT_EQ(navigation->topViewController(), log.get());
    NSRunLoop::mainRunLoop()->runOnce();
    EXPECT_FALSE(log->takeOffDate());
    EXPECT_EQ(shown(2, 1), "Not set");
}

TEST_F(TimeLogEditorsTest, TimeEditorKeepsTheCallersRange)
{
    // Made and pushed without the log, so no row supplies a date or takes the result. The outcome
    // is read from the editor instead.
    Ref<SetTimeController> editor = SetTimeController::tempController();
    editor->setDate(NSDate::dateWithTimeIntervalSince1970(kTen));
    editor->setMinimumDate(NSDate::dateWithTimeIntervalSince1970(kTen - 3600));
    editor->setMaximumDate(NSDate::dateWithTimeIntervalSince1970(kTen + 3600));
    navigation->pushViewController(editor, false);
    // Five hours on from 10:00 would be 15:00, which is past the upper limit of 11:00. The result
    // is pulled back to the limit, kTen + 3600, and not refused.
    ASSERT_TRUE(UIDriver::spinWheel(editor->datePicker(), 1, 5));
    goBack();
    EXPECT_EQ(editor->theNewDate()->timeIntervalSince1970(), kTen + 3600);
}

TEST_F(TimeLogEditorsTest, LocationEditorResolvesTheTypedIdentifierAndShowsItsDetails)
{
    // The restored departure holds only its identifier until the editor completes it.
    auto* departure = open<LocationEditor>(1, 0);
    ASSERT_TRUE(departure);
    EXPECT_EQ(textOf(departure->title()), "Departure");
    EXPECT_EQ(textOf(departure->locationField()->text()), "LFMN");
    EXPECT_TRUE(departure->locationField()->isFirstResponder());
    UITableView* table = departure->table();
    // Returns the label and the value of a detail row. The editor and table pointers are captured
    // by reference, so assigning new ones further down makes the same lambda read the later
    // editor.
    auto detail = [&](long row) {
        const Ref<UITableViewCell> cell =
            departure->tableView_cellForRowAtIndexPath(table, NSIndexPath::indexPathForRow(row, 1).get());
        return std::make_pair(textOf(cell->textLabel()->text()), textOf(cell->detailTextLabel()->text()));
    };
    EXPECT_EQ(detail(0).first, "Name");
    EXPECT_EQ(detail(1).first, "Elevation");
    // Kept for comparison. The format of coordinates is not fixed by this test, only that a
    // different place gives a different text.
    const std::string niceCoordinate = detail(2).second;

    // A known identifier typed in lower case becomes that aerodrome's record.
    departure->locationField()->setText(nsString(""));
    ASSERT_TRUE(UIDriver::type("lfmd"));
    // The return key looks the identifier up and gives up the focus while the editor stays open,
    // so the details can be compared before leaving.
    ASSERT_TRUE(UIDriver::pressReturn());
    EXPECT_FALSE(departure->locationField()->isFirstResponder());
    EXPECT_EQ(textOf(departure->locationField()->text()), "LFMD");
    const std::string cannesCoordinate = detail(2).second;
    EXPECT_NE(cannesCoordinate, niceCoordinate);
    std::unique_ptr<TestBitmap> picture = harness.snapshot("navplan-location-editor.png", nullptr, 1);
    ASSERT_TRUE(picture);
    goBack();
    EXPECT_EQ(shown(1, 0), "LFMD");
    // The log now holds the full record of the new aerodrome, not just its identifier.
    EXPECT_NEAR(V::doubleIn(log->departure().get(), "waypoint_latitude"), 43.5420, 1e-6);

    // An unknown identifier is kept on its own, typed while leaving: its
    // details are those of an empty record at 0, 0.
    auto* arrival = open<LocationEditor>(1, 1);
    ASSERT_TRUE(arrival);
    EXPECT_TRUE(arrival->isArrival());
    EXPECT_EQ(arrival->table()->numberOfSections(), 2);
    // The number of detail rows may vary between 3 and 5. The checks below rely on the first three
    // being name, elevation and coordinate, and go through any others in a loop.
    const long detailRows = arrival->table()->numberOfRowsInSection(1);
    EXPECT_GE(detailRows, 3);
    EXPECT_LE(detailRows, 5);
    // No return key is pressed, so the lookup and the change to upper case have to happen as part
    // of going back.
    ASSERT_TRUE(UIDriver::type("zz9"));
    goBack();
    EXPECT_EQ(shown(1, 1), "ZZ9");
    const Ref<NSDictionary> unknown = log->arrival();
    ASSERT_TRUE(unknown);
    // One entry means the identifier alone. No made-up coordinates are stored for an unknown
    // place.
    EXPECT_EQ(unknown->count(), 1u);
    auto* again = open<LocationEditor>(1, 1);
    ASSERT_TRUE(again);
    // Points the detail lambda at the reopened arrival editor.
    departure = again;
    table = again->table();
    EXPECT_EQ(detail(0).second, "");
    // Looks for the digit alone, so the unit and layout of the elevation don't matter.
    EXPECT_NE(detail(1).second.find('0'), std::string::npos) << detail(1).second;
    for (long row = 2; row < detailRows; ++row) {
        EXPECT_NE(detail(row).second, "-");
        EXPECT_NE(detail(row).second, "n/a");
    }
    EXPECT_NE(detail(2).second, cannesCoordinate);

    // Emptied, the arrival is removed.
    again->locationField()->setText(nsString(""));
    // An empty identifier removes the arrival as a whole, leaving null and not an empty
    // dictionary.
    goBack();
    EXPECT_FALSE(log->arrival());
    EXPECT_EQ(shown(1, 1), "Not Set");
}

TEST_F(TimeLogEditorsTest, InitialCountsEditorShowsHoursAndMinutesAndStoresTheTypedIntegers)
{
    const Ref<NSUserDefaults> settings = NSUserDefaults::standardUserDefaults();
    // The fallback of -1 keeps a key that was never written apart from a stored 0, which the
    // second case below depends on.
    const auto setting = [&](const char* key) { return V::integerOf(settings->objectForKey(nsString(key).get()).get(), -1); };
    // A new editor is made on every call, so what it shows has been read from the stored settings
    // and not left over from the last one.
    const auto openEditor = [&] {
        Ref<InitialTimeAndLandingsController> editor = InitialTimeAndLandingsController::tempController();
        navigation->pushViewController(editor, false);
        return editor;
    };
    const auto shownCounts = [](InitialTimeAndLandingsController* editor) {
        return textOf(editor->hours()->text()) + " h " + textOf(editor->minutes()->text()) + " min, " +
               textOf(editor->landings()->text());
    };

    // Nothing stored yet reads as 0.
    Ref<InitialTimeAndLandingsController> editor = openEditor();
    EXPECT_EQ(textOf(editor->title()), "Earlier totals");
    EXPECT_EQ(shownCounts(editor.get()), "0 h 0 min, 0");
    EXPECT_TRUE(editor->hours()->isFirstResponder());
    // The return key ends editing but does not leave the editor, which is still on top of the
    // stack for the first case.
    ASSERT_TRUE(UIDriver::pressReturn());
    EXPECT_FALSE(UIResponder::currentFirstResponder()) << "the return key ends editing";

    struct Case {
        const char* hours;
        const char* minutes;
        const char* landings;
        long long storedMinutes, storedLandings;
        const char* shownNext;
    };
    // The two time fields are stored as one number of minutes: 1 * 60 + 90 = 150, which the next
    // editor splits into 2 h 30 min. Hours are not limited to a day, so 1234 * 60 + 5 = 74045
    // comes back as 1234 h 5 min. Text after the leading digits is ignored, and an empty field
    // counts as 0.
    const Case cases[] = {
        {"1", "90", "12", 150, 12, "2 h 30 min, 12"},  // minutes above 59 are taken as they are
        {"", "abc", "-", 0, 0, "0 h 0 min, 0"},        // no digits count as 0
        {"1234", "5", "3 landings", 74045, 3, "1234 h 5 min, 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.hours) + "/" + c.minutes + "/" + c.landings);
        editor->hours()->setText(nsString(c.hours));
        editor->minutes()->setText(nsString(c.minutes));
        editor->landings()->setText(nsString(c.landings));
        // Leaving writes both settings. The loop then opens the next editor, which is the one the
        // following case fills in.
        goBack();
        EXPECT_EQ(setting("flightTimeInitialCount"), c.storedMinutes);
        EXPECT_EQ(setting("landingsInitialCount"), c.storedLandings);
        editor = openEditor();
        EXPECT_EQ(shownCounts(editor.get()), c.shownNext);
    }
    std::unique_ptr<TestBitmap> picture = harness.snapshot("navplan-initial-counts-editor.png", nullptr, 1);
    ASSERT_TRUE(picture);
    goBack();
}

}  // namespace
