// The logbook screens as a pilot uses them: the root with its flights and
// totals, a month and a year opened, a flight edited and deleted, an entry
// added, the earlier counts set, flights selected and mailed (the mail read
// back by python3's email and csv). Writes a picture of each screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/navplan/FlightLogValues.h"
#include "app/navplan/InitialTimeAndLandingsController.h"
#include "app/navplan/LogsController.h"
#include "app/navplan/TimeController.h"
#include "app/testing/ScreenHarness.h"
#include "platform/foundation/CivilTime.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/mail/MFMailComposeViewController.h"
#include "platform/testing/ShellCommand.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"

namespace {

using V = FlightLogValues;

// Builds the instant from a UTC date and a full hour. The finer fields keep CivilTime's defaults,
// so the tests deal in whole hours.
double at(long year, int month, int day, int hour)
{
    CivilTime time;
    time.year = year;
    time.month = month;
    time.day = day;
    time.hour = hour;
    return time.secondsSince1970(0);
}

// 2026-03-15 12:00 UTC.
const double kNow = at(2026, 3, 15, 12);

// Each test starts with the same four flights on a clock held at 15 March 2026. They total 90 + 45
// + 60 + 30 = 225 minutes (03:45) and 2 + 1 + 3 + 1 = 7 landings, the figures the tests compare
// against.
class LogsControllerScreenTest : public ::testing::Test {
protected:
    LogsControllerScreenTest()
    {
        // The clock has to be in place before the root is shown, because the split into this
        // month, earlier months and earlier years depends on today's date.
        PlatformClock::setCurrent(&clock);
        root->initializeDB();
        store(at(2026, 3, 2, 9), 90, 2, "F-GABC");
        store(at(2026, 3, 10, 14), 45, 1, "F-HXYZ");
        store(at(2026, 1, 20, 10), 60, 3, "F-GABC");
        store(at(2024, 3, 5, 10), 30, 1, "F-GABC");
        // Shown only after the flights are stored, so the first load of the screen already finds
        // them.
        navigation = harness.showInNavigation(root);
    }
    ~LogsControllerScreenTest() override
    {
        // The screens go first, while the clock is still installed. The clock is a member of this
        // fixture, so the global pointer to it is cleared before the member is destroyed.
        harness.leave();
        PlatformClock::setCurrent(nullptr);
    }

    // A failed ASSERT_TRUE returns from this helper only, but googletest skips the test body after
    // a fatal failure in the fixture's constructor, so no test runs on a half-filled logbook.
    void store(double blockOff, int minutes, long long landings, const char* aircraft)
    {
        Ref<NSMutableDictionary> times = NSMutableDictionary::dictionaryWithCapacity(6);
        V::putDouble(times.get(), "blockOffDate", blockOff);
        V::putDouble(times.get(), "blockOnDate", blockOff + minutes * 60);
        V::putInteger(times.get(), "landingCount", landings);
        V::put(times.get(), "departure", nsString("LFMN"));
        V::put(times.get(), "arrival", nsString("LFMD"));
        Ref<NSMutableDictionary> record = NSMutableDictionary::dictionaryWithCapacity(2);
        V::put(record.get(), "times", times);
        V::put(record.get(), "aircraft_callsign", nsString(aircraft));
        ASSERT_TRUE(root->updateRecord(record.get()));
    }

    static std::string label(LogsController* screen, long section, long row, long tag)
    {
        Ref<UITableViewCell> cell = screen->tableView_cellForRowAtIndexPath(
            screen->tableView(), NSIndexPath::indexPathForRow(row, section).get());
        auto* text = dynamic_cast<UILabel*>(cell->contentView()->viewWithTag(tag));
        return text && text->text() ? text->text()->text() : "<none>";
    }
    // Joins the totals row as "landings / time", for example "7 / 03:45", so one comparison covers
    // both labels.
    static std::string totals(LogsController* screen)
    {
        return label(screen, LogsController::kTotals, 0, 2) + " / " + label(screen, LogsController::kTotals, 0, 3);
    }
    // Null when the top screen is of another class, such as a time log.
    LogsController* top() const { return dynamic_cast<LogsController*>(navigation->topViewController()); }

    // Opens the root's menu and answers it.
    void choose(long button)
    {
        root->editFlights(nullptr);
        answerLastSheet(button);
    }
    // Taps a button of the sheet shown last: an alert another test left on
    // screen never takes the answer.
    static void answerLastSheet(long button)
    {
        // The presenter is shared by the process, so its list can hold sheets from earlier tests.
        // The newest is at the back.
        const std::vector<Ref<UIActionSheet>> sheets = AlertPresenter::sharedPresenter()->shownActionSheets();
        ASSERT_FALSE(sheets.empty());
        sheets.back()->tapButtonAtIndex(button);
    }

    // Declared first and so destroyed last: the harness and the root never outlive the clock they
    // run on.
    ManualClock clock {kNow};
    ScreenHarness harness;
    const Ref<LogsController> root = makeRef<LogsController>();
    UINavigationController* navigation = nullptr;
};

// Walks from the root to a year and from there to a month, checking at each level that the lists
// and totals cover that screen's period only.
TEST_F(LogsControllerScreenTest, TheRootShowsThisMonthEarlierPeriodsAndTheTotals)
{
    UITableView* table = root->tableView();
    ASSERT_EQ(table->numberOfRowsInSection(LogsController::kFlights), 2);
    EXPECT_EQ(table->numberOfRowsInSection(LogsController::kMonths), 1);
    EXPECT_EQ(table->numberOfRowsInSection(LogsController::kYears), 1);
    // Newest first.
    EXPECT_EQ(label(root.get(), 0, 0, 7), "F-HXYZ");
    // The newest flight left the block at 14:00 and took 45 minutes, which gives the start time
    // under tag 2 and the duration under tag 6.
    EXPECT_EQ(label(root.get(), 0, 0, 2), "14:00 UTC");
    EXPECT_EQ(label(root.get(), 0, 0, 6), "00:45");
    EXPECT_EQ(label(root.get(), 0, 1, 3), "LFMN");
    EXPECT_EQ(label(root.get(), LogsController::kMonths, 0, 1), "Jan 2026");
    EXPECT_EQ(label(root.get(), LogsController::kYears, 0, 1), "2024");
    EXPECT_EQ(totals(root.get()), "7 / 03:45");
    EXPECT_EQ(root->tableView_titleForHeaderInSection(table, LogsController::kFlights)->text(), "Flights");
    ASSERT_TRUE(root->navigationItem()->rightBarButtonItem()) << "the edit button";
    harness.snapshot("navplan-logbook-root.png", nullptr, 2);

    // Opening a row pushes a further LogsController, hence the check that the top screen is no
    // longer the root.
    UIDriver::selectRow(table, LogsController::kYears, 0);
    LogsController* year = top();
    ASSERT_TRUE(year && year != root.get());
    EXPECT_EQ(year->controllerYear(), 2024);
    EXPECT_EQ(year->tableView_titleForHeaderInSection(year->tableView(), LogsController::kMonths)->text(), "2024");
    EXPECT_EQ(label(year, LogsController::kMonths, 0, 1), "Mar 2024");
    // Only the flight of 5 March 2024 falls in that year: one landing, 30 minutes.
    EXPECT_EQ(totals(year), "1 / 00:30");
    EXPECT_FALSE(year->navigationItem()->rightBarButtonItem()) << "a year screen has no button";
    harness.snapshot("navplan-logbook-year.png", nullptr, 2);

    UIDriver::selectRow(year->tableView(), LogsController::kMonths, 0);
    LogsController* month = top();
    ASSERT_TRUE(month && month != year);
    // A month opened from a year screen needs both halves of its period. The header "March 2024"
    // below shows that the year was carried over too.
    EXPECT_EQ(month->controllerMonth(), 3);
    EXPECT_EQ(month->tableView_titleForHeaderInSection(month->tableView(), LogsController::kFlights)->text(),
              "March 2024");
    EXPECT_EQ(month->tableView()->numberOfRowsInSection(LogsController::kFlights), 1);
    harness.snapshot("navplan-logbook-month.png", nullptr, 2);
}

TEST_F(LogsControllerScreenTest, AFlightOpenedInItsTimeLogIsStoredBackAndADeletedOneLeavesTheTotals)
{
    UIDriver::selectRow(root->tableView(), LogsController::kFlights, 0);
    ASSERT_TRUE(root->editingController());
    EXPECT_EQ(navigation->topViewController(), root->editingController());
    EXPECT_EQ(root->editingController()->landingCount(), 1);
    // Changed in the open time log only. The root's row and totals are compared after the log is
    // popped.
    root->editingController()->setLandingCount(4);
    harness.snapshot("navplan-logbook-flight.png", nullptr, 2);
    navigation->popViewControllerAnimated(false);
    EXPECT_FALSE(root->editingController());
    EXPECT_EQ(label(root.get(), 0, 0, 8), "4");
    // The count of the newest flight went from 1 to 4, so 7 - 1 + 4 = 10 landings, while the time
    // stays as it was.
    EXPECT_EQ(totals(root.get()), "10 / 03:45");

    // Deleting the 1:30 flight of 2 landings lowers the totals at once.
    root->tableView_commitEditingStyle(root->tableView(), UITableViewCellEditingStyleDelete,
                                       NSIndexPath::indexPathForRow(1, LogsController::kFlights).get());
    EXPECT_EQ(root->tableView()->numberOfRowsInSection(LogsController::kFlights), 1);
    // 10 - 2 = 8 landings and 225 - 90 = 135 minutes, which is 02:15.
    EXPECT_EQ(totals(root.get()), "8 / 02:15");
    EXPECT_EQ(root->allFlights()->count(), 3u);
}

TEST_F(LogsControllerScreenTest, TheMenuAddsAnEntryAndOpensTheEarlierCounts)
{
    choose(1);  // "Add log entry"
    ASSERT_TRUE(root->editingController());
    EXPECT_EQ(navigation->topViewController(), root->editingController());
    // Leaving the new time log without touching it still stores the entry, as the count of five
    // shows.
    navigation->popViewControllerAnimated(false);
    EXPECT_EQ(root->allFlights()->count(), 5u) << "an entry of one landing, in no month";
    // The new entry has no block-off time, so this month's list stays at two although the table
    // has grown.
    EXPECT_EQ(root->tableView()->numberOfRowsInSection(LogsController::kFlights), 2);

    choose(3);  // "Set initial time & landings"
    EXPECT_TRUE(dynamic_cast<InitialTimeAndLandingsController*>(navigation->topViewController()));
}

TEST_F(LogsControllerScreenTest, SelectedFlightsAreMailedAndTheSelectionEnds)
{
    choose(2);  // "Send log by email"
    // The first answer makes the root show a second sheet, and this one answers that. The order
    // matters because only the newest sheet is tapped.
    answerLastSheet(1);  // "Select flights"
    ASSERT_TRUE(LogsController::selectedFlights());
    // While a selection runs, a tap on a flight's row adds it to the selection.
    UIDriver::selectRow(root->tableView(), LogsController::kFlights, 0);
    UIDriver::selectRow(root->tableView(), LogsController::kFlights, 1);
    EXPECT_EQ(LogsController::selectedFlights()->count(), 2u);
    harness.snapshot("navplan-logbook-selecting.png", nullptr, 2);
    root->commitSelectedFlights(nullptr);
    EXPECT_FALSE(LogsController::selectedFlights());

    auto* mail = dynamic_cast<MFMailComposeViewController*>(root->presentedViewController());
    ASSERT_TRUE(mail);
    mail->send();
    const std::vector<std::string> mails = MFMailComposeViewController::sentMails();
    ASSERT_EQ(mails.size(), 1u);
    const std::string script = harness.home() + "/read.py";
    // The stream is a temporary, so the script is flushed and closed at the end of this statement,
    // before python3 opens it. Inside the script, newline='' leaves the line ends to the csv
    // reader.
    std::ofstream(script) << "import csv, email, io, sys\n"
                             "m = email.message_from_binary_file(open(sys.argv[1], 'rb'))\n"
                             "print(m['Subject'])\n"
                             "for part in m.walk():\n"
                             "    if part.get_filename():\n"
                             "        text = part.get_payload(decode=True).decode('utf-8')\n"
                             "        rows = list(csv.reader(io.StringIO(text, newline=''), dialect='excel-tab'))\n"
                             "        print(part.get_filename(), len(rows), rows[1][0], rows[1][1], rows[2][1])\n";
    const ShellCommand read = ShellCommand::run("python3 '" + script + "' '" + mails[0] + "' 2>&1");
    EXPECT_EQ(read.status, 0) << read.output;
    // Three rows are a heading and two flights, newest first: the 10 March flight, then the
    // aircraft of the 2 March one. Python's errors are merged into the output, so they would show
    // up here as well.
    EXPECT_EQ(read.output, "Pelindor flight log\nFlight Logs.txt 3 2026/03/10 F-HXYZ F-GABC\n");
}

}  // namespace
