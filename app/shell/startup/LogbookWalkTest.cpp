// The logbook of the running application, used as a pilot would after a
// flight: reached from the time log's "Logbook" button on the tablet's time
// popover, the flight in "FLIGHTS" and the totals, a year and its month
// opened, the flight edited, flights selected and mailed, an entry added, the
// earlier counts set and the flight deleted. Pictures of each screen go to
// the snapshots' "logbook-walk" folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/navplan/FlightLogValues.h"
#include "app/navplan/InitialTimeAndLandingsController.h"
#include "app/navplan/LogsController.h"
#include "app/navplan/TimeController.h"
#include "app/shell/startup/ApplicationRunTestSupport.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/mail/MFMailComposeViewController.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIDriver.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIPopoverController.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UITextField.h"

namespace {

using namespace application_run;
using V = FlightLogValues;

// The menu's buttons, counted as the screen counts them.
enum MenuButton : long { kDeleteEntry = 0, kAddEntry = 1, kSendByMail = 2, kInitialCounts = 3 };

// Builds the two nested dictionaries that a log record consists of and hands them to the shared
// logbook; the result is whatever updateRecord answers. The block times are seconds since 1970, so
// a flight of 90 minutes ends at blockOff + 5400.
bool store(double blockOff, int minutes, long long landings)
{
    Ref<NSMutableDictionary> times = NSMutableDictionary::dictionaryWithCapacity(6);
    V::putDouble(times.get(), "blockOffDate", blockOff);
    V::putDouble(times.get(), "blockOnDate", blockOff + minutes * 60);
    V::putInteger(times.get(), "landingCount", landings);
    V::put(times.get(), "departure", nsString("LFMN"));
    V::put(times.get(), "arrival", nsString("LFMD"));
    Ref<NSMutableDictionary> record = NSMutableDictionary::dictionaryWithCapacity(2);
    V::put(record.get(), "times", times);
    V::put(record.get(), "aircraft_callsign", nsString("F-GABC"));
    return LogsController::sharedController()->updateRecord(record.get());
}

std::string label(LogsController* screen, long section, long row, long tag)
{
    Ref<UITableViewCell> cell =
        screen->tableView_cellForRowAtIndexPath(screen->tableView(), NSIndexPath::indexPathForRow(row, section).get());
    auto* text = dynamic_cast<UILabel*>(cell->contentView()->viewWithTag(tag));
    return text && text->text() ? text->text()->text() : "<none>";
}

// "landings / block time" of the "TOTALS" row.
std::string totals(LogsController* screen)
{
    return label(screen, LogsController::kTotals, 0, 2) + " / " + label(screen, LogsController::kTotals, 0, 3);
}

// Taps a button of the sheet shown last.
bool answerSheet(long button)
{
    // The list is copied before the tap, so a further sheet that the tap brings up does not
    // disturb it. A second call then fetches the list anew and answers that further sheet, which
    // is how the mail step gets from the menu to the sending choices.
    const std::vector<Ref<UIActionSheet>> sheets = AlertPresenter::sharedPresenter()->shownActionSheets();
    if (sheets.empty())
        return false;
    sheets.back()->tapButtonAtIndex(button);
    return true;
}

class LogbookWalkTest : public ::testing::Test {
protected:
    // The threadsafe style starts the test binary again for the child process instead of going on
    // from a bare fork, so the application begins there without threads or state left by the
    // parent. The flag must be set before EXPECT_EXIT is reached.
    LogbookWalkTest() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// The steps build on one another: the landings in the totals go from 3 to 5, 35 and then 31, so
// moving or dropping a step changes the numbers that later ones expect.
TEST_F(LogbookWalkTest, AfterAFlightThePilotBrowsesEditsMailsAndTrimsTheLogbook)
{
    const auto scenario = [] {
        TemporaryDevice device;
        ApplicationRun app("logbook-walk");
        UINavigationController* navigation = nullptr;
        LogsController* root = nullptr;
        const auto top = [&] { return navigation ? navigation->topViewController() : nullptr; };
        // Records a failure and goes on. Where the lines after a finding would use a pointer that
        // is null, the steps push the failure themselves and return instead.
        const auto check = [&](bool ok, const std::string& what) {
            if (!ok)
                app.failures.push_back(what);
        };
        return app.run({
            {"a flight this month and one in March of last year",
             [&] {
                 const double now = NSDate::dateWithTimeIntervalSinceNow(0)->timeIntervalSince1970();
                 int year = 0, month = 0;
                 // The month's start is a lower bound because "FLIGHTS" is expected to show this
                 // flight as one of the current month. One hour into a month, three hours ago
                 // would lie in the month before; the later of the two values is then one minute
                 // past the start, and block on falls after the present moment.
                 LogsController::getYear(&year, &month, nullptr, now);
                 // Blocked off three hours ago, or just after the month began.
                 const double blockOff =
                     std::max(now - 3 * 3600, LogsController::startTimestampForMonth(month, year) + 60);
                 check(store(blockOff, 90, 2) &&
                           store(LogsController::startTimestampForMonth(3, year - 1) + 10 * 3600, 60, 1),
                       "the flights were not stored");
                 return true;
             }},
            {"the logbook from the time log",
             [&] {
                 UIBarButtonItem* button = app.screen()->timeButton();
                 if (!button || !UIDriver::tap(button->customView())) {
                     app.failures.push_back("the time button is not on screen or is covered");
                     return true;
                 }
                 UIPopoverController* popover = app.screen()->timePopOver();
                 navigation = popover ? dynamic_cast<UINavigationController*>(popover->contentViewController()) : nullptr;
                 // top() gives null when the popover held no navigation controller, and the cast
                 // passes null on, so the one check of the button below covers each way this chain
                 // can break.
                 auto* timeLog = dynamic_cast<TimeController*>(top());
                 UIBarButtonItem* logbook = timeLog ? timeLog->navigationItem()->leftBarButtonItem() : nullptr;
                 if (!logbook) {
                     app.failures.push_back("the time log shows no logbook button");
                     return true;
                 }
                 logbook->tap();
                 root = dynamic_cast<LogsController*>(top());
                 if (!root) {
                     app.failures.push_back("the logbook button opened no logbook");
                     return true;
                 }
                 UITableView* table = root->tableView();
                 // The row count comes first because && then keeps label() from asking for a row
                 // that is not there. The 90 minutes are shown as "01:30".
                 check(table->numberOfRowsInSection(LogsController::kFlights) == 1 &&
                           label(root, LogsController::kFlights, 0, 7) == "F-GABC" &&
                           label(root, LogsController::kFlights, 0, 6) == "01:30",
                       "\"FLIGHTS\" does not show the flight");
                 check(table->numberOfRowsInSection(LogsController::kYears) == 1, "\"YEARS\" lists no year");
                 check(totals(root) == "3 / 02:30", "the totals read " + totals(root));
                 app.picture("logbook-1-root");
                 return true;
             }},
            {"last year and its March",
             [&] {
                 UIDriver::selectRow(root->tableView(), LogsController::kYears, 0);
                 auto* year = dynamic_cast<LogsController*>(top());
                 // The year's screen is of the same class as the first one, so the cast alone
                 // would also succeed if nothing had been pushed.
                 if (!year || year == root) {
                     app.failures.push_back("the year did not open");
                     return true;
                 }
                 check(year->tableView()->numberOfRowsInSection(LogsController::kMonths) == 1 &&
                           totals(year) == "1 / 01:00",
                       "the year screen does not show March alone");
                 app.picture("logbook-2-year");
                 UIDriver::selectRow(year->tableView(), LogsController::kMonths, 0);
                 auto* month = dynamic_cast<LogsController*>(top());
                 check(month && month != year && month->controllerMonth() == 3 &&
                           month->tableView()->numberOfRowsInSection(LogsController::kFlights) == 1,
                       "March did not open with its flight");
                 app.picture("logbook-3-month");
                 (void)navigation->popToViewController(root, false);
                 return true;
             }},
            {"the flight edited in its time log",
             [&] {
                 UIDriver::selectRow(root->tableView(), LogsController::kFlights, 0);
                 TimeController* editor = root->editingController();
                 if (!editor || top() != editor) {
                     app.failures.push_back("the flight did not open in a time log");
                     return true;
                 }
                 // Nothing saves the value here; leaving the editor by the pop below has to store
                 // it. The landings go from 2 to 4, so the totals rise from 3 to 5 while the time
                 // stays at 02:30.
                 editor->setLandingCount(4);
                 app.picture("logbook-4-flight");
                 navigation->popViewControllerAnimated(false);
                 check(label(root, LogsController::kFlights, 0, 8) == "4" && totals(root) == "5 / 02:30",
                       "the edit was not stored: the totals read " + totals(root));
                 return true;
             }},
            {"the flight selected and mailed",
             [&] {
                 root->navigationItem()->rightBarButtonItem()->tap();
                 app.picture("logbook-5-menu");
                 // The first answer picks mailing in the menu, which brings up a second sheet, and
                 // the second answer goes to that one. If no menu was shown, || skips the second
                 // tap.
                 if (!answerSheet(kSendByMail) || !answerSheet(1)) {  // "Select flights"
                     app.failures.push_back("the menu or the sending choices did not show");
                     return true;
                 }
                 UIDriver::selectRow(root->tableView(), LogsController::kFlights, 0);
                 // The selection belongs to the class and not to one screen, and is null when no
                 // selecting is under way, so the pointer is tested before the count and again
                 // after the mail is sent.
                 check(LogsController::selectedFlights() && LogsController::selectedFlights()->count() == 1,
                       "the tap did not select the flight");
                 app.picture("logbook-6-selecting");
                 root->navigationItem()->rightBarButtonItem()->tap();  // "done"
                 auto* mail = dynamic_cast<MFMailComposeViewController*>(root->presentedViewController());
                 if (!mail) {
                     app.failures.push_back("no mail was composed");
                     return true;
                 }
                 app.picture("logbook-7-mail");
                 mail->send();
                 const std::vector<std::string> mails = MFMailComposeViewController::sentMails();
                 check(mails.size() == 1 && std::filesystem::exists(mails.front()), "the mail was not sent");
                 check(!LogsController::selectedFlights(), "the selection did not end");
                 return true;
             }},
            {"an entry added",
             [&] {
                 root->navigationItem()->rightBarButtonItem()->tap();
                 if (!answerSheet(kAddEntry) || top() != root->editingController()) {
                     app.failures.push_back("adding an entry opened no time log");
                     return true;
                 }
                 // Leaving the untouched editor has to store the new entry too: 2 flights and 1
                 // entry make 3, while its zero landings and zero time leave the totals alone.
                 navigation->popViewControllerAnimated(false);
                 check(root->allFlights()->count() == 3, "the entry was not stored");
                 check(totals(root) == "5 / 02:30", "an empty entry changed the totals");
                 return true;
             }},
            {"the earlier counts set",
             [&] {
                 root->navigationItem()->rightBarButtonItem()->tap();
                 auto* counts = answerSheet(kInitialCounts)
                                    ? dynamic_cast<InitialTimeAndLandingsController*>(top())
                                    : nullptr;
                 if (!counts) {
                     app.failures.push_back("the earlier counts did not open");
                     return true;
                 }
                 // 2:05 and 30 landings, typed as a pilot would.
                 for (auto [field, text] : {std::pair{counts->hours(), "2"}, std::pair{counts->minutes(), "5"},
                                            std::pair{counts->landings(), "30"}}) {
                     // type() names no field: the text goes to the first responder, so each field
                     // has to become it first.
                     field->becomeFirstResponder();
                     UIDriver::type(text);
                 }
                 app.picture("logbook-8-earlier-counts");
                 navigation->popViewControllerAnimated(false);
                 // 5 + 30 landings make 35, and 2:30 + 2:05 make 4:35.
                 check(totals(root) == "35 / 04:35", "with the earlier counts the totals read " + totals(root));
                 return true;
             }},
            {"the flight deleted",
             [&] {
                 root->navigationItem()->rightBarButtonItem()->tap();
                 if (!answerSheet(kDeleteEntry) || !root->tableView()->isEditing()) {
                     app.failures.push_back("\"Delete log entry\" did not start editing");
                     return true;
                 }
                 app.picture("logbook-9-deleting");
                 // The deletion is handed straight to the controller, as a table does once the
                 // user confirms it. The flight took 4 landings and 90 minutes with it: 35 - 4 is
                 // 31, and 4:35 - 1:30 is 3:05.
                 root->tableView_commitEditingStyle(root->tableView(), UITableViewCellEditingStyleDelete,
                                                    NSIndexPath::indexPathForRow(0, LogsController::kFlights).get());
                 check(root->tableView()->numberOfRowsInSection(LogsController::kFlights) == 0 &&
                           totals(root) == "31 / 03:05",
                       "deleting the flight left the totals at " + totals(root));
                 root->navigationItem()->rightBarButtonItem()->tap();  // "done"
                 app.picture("logbook-10-after-delete");
                 return true;
             }},
        });
    };
    // The scenario returns first, so its objects are destroyed in the child; _Exit then ends the
    // process without running static destructors or exit handlers. A false result reaches the
    // parent as exit code 1.
    EXPECT_EXIT(std::_Exit(scenario() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

}  // namespace
