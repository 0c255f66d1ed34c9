// The recorded flights screen over a recorder and a sensor hub of the test's
// own: months listed, a flight mailed (read back by python3's email and the
// KML by ogrinfo, else python3's XML parser), replayed, refused during a
// flight, deleted, and a load left half-way.
#include "app/sensors/RecordedFlightsViewController.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/sensors/FlightRecorder.h"
#include "app/sensors/ReplayTestSupport.h"
#include "app/testing/ScreenHarness.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/mail/MFMailComposeViewController.h"
#include "platform/testing/ShellCommand.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIProgressOverlay.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "qlx/core/BaseRef.h"
#include "qlx/sql/SQLWrapper.h"

namespace {

std::string textOf(const NSString* text) { return text ? text->text() : "<none>"; }

bool installed(const char* tool)
{
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

class RecordedFlightsTest : public testing::Test, protected ReplayFixture {
protected:
    RecordedFlightsTest()
    {
        FlightRecorderTimes times;
        times.blockOffDate = [inFlight = inFlight] {
            return *inFlight ? NSDate::dateWithTimeIntervalSinceNow(0) : Ref<NSDate>();
        };
        times.resetTimeAndEvents = [this] { ++resets; };
        FlightRecorderTimes::setCurrentFlight(times);
    }

    // Ten-minute flights of three fixes, as the recorder names them.
    void addFlight(const std::string& flightID, double start)
    {
        BaseAutoreleasePool pool;
        BaseRef<SQLWrapper> database = adoptRef(
            new SQLWrapper(BaseString::stringWithCString(path.c_str()), 0x2 | SQLWrapper::kOpenAtConstruction, nullptr));
        ASSERT_TRUE(database->handle());
        for (int i = 0; i < 3; ++i) {
            const SQLTypedArgument values[] = {
                SQLTypedArgument::cString(flightID.c_str()), SQLTypedArgument::real(start + i * 300),
                SQLTypedArgument::real(46.5 + i * 0.01),     SQLTypedArgument::real(6.6),
                SQLTypedArgument::real(900),                 SQLTypedArgument::int64(10),
                SQLTypedArgument::int64(15)};
            EXPECT_TRUE(database->query("INSERT INTO flightrecorder (flight_id,timestamp,latitude,longitude,altitude,"
                                        "horizontalAccuracy,verticalAccuracy) VALUES (?,?,?,?,?,?,?)",
                                        "TFFFFLL", values, 7));
        }
    }

    // The screen shown in its navigation, its load finished.
    void showLoaded()
    {
        harness.showInNavigation(screen);
        ASSERT_TRUE(runUntil([this] { return !screen->progressView(); }));
    }

    std::string cellText(long section, long row, bool detail = false)
    {
        UITableViewCell* cell =
            screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, section).get());
        if (!cell)
            return "<no cell>";
        return textOf(detail ? cell->detailTextLabel()->text() : cell->textLabel()->text());
    }

    // Selects the row and taps `button` of the action sheet it shows (an
    // alert another test left on screen never takes the answer).
    void choose(long section, long row, long button)
    {
        UIDriver::selectRow(screen->tableView(), section, row);
        const std::vector<Ref<UIActionSheet>> sheets = AlertPresenter::sharedPresenter()->shownActionSheets();
        ASSERT_FALSE(sheets.empty());
        EXPECT_EQ(textOf(sheets.back()->title()), "Choose an action :");
        sheets.back()->tapButtonAtIndex(button);
        run(0.1);
    }

    ScreenHarness harness {UIDeviceProfile::phone(), &device};
    const std::string path = harness.home() + "/Documents/FlightRecorder.sql";
    const Ref<FlightRecorder> recorder = makeRef<FlightRecorder>(nsString(path), FlightRecorderTimes::withoutFlight());
    const Ref<RecordedFlightsViewController> screen = makeRef<RecordedFlightsViewController>(recorder);
    int resets = 0;
};

TEST(RecordedFlightsTexts, DatesMonthsAndFlightsRead)
{
    EnglishTexts texts;
    struct Case {
        const char* flightID;
        const char* formatted;  // "<none>" when the identifier reads as no date
    };
    for (const Case& c : std::vector<Case>{
             {"2013-05-04 09:05:00 +0000", "May 4 - 9:05 utc"},
             {"2013-05-04 09:05:00 +0200", "May 4 - 7:05 utc"},
             {"2013-01-01 00:30:00 +0100", "Dec 31 - 23:30 utc"},
             {"2013-05-04 09:05", "<none>"},
             {"2013-13-04 09:05:00 +0000", "<none>"},
             {"not a date", "<none>"},
         })
        EXPECT_EQ(textOf(RecordedFlightsViewController::formattedFlight(nsString(c.flightID).get()).get()), c.formatted)
            << c.flightID;

    for (auto [tag, header] : std::vector<std::pair<const char*, const char*>>{
             {"2013.05", "May 2013"}, {"2012.12", "December 2012"}, {"2013", "<none>"}, {"2013.05.01", "<none>"}})
        EXPECT_EQ(textOf(RecordedFlightsViewController::yearMonthFromTag(nsString(tag).get()).get()), header) << tag;
}

TEST_F(RecordedFlightsTest, MonthsComeNewestFirstAndFlightsInTheRecordersOrder)
{
    addFlight("2012-12-30 10:00:00 +0000", 1356861600);
    addFlight("2013-01-02 10:00:00 +0000", 1357120800);
    addFlight("2013-03-05 10:00:00 +0000", 1362477600);
    addFlight("2013-11-07 08:00:00 +0000", 1383811200);
    addFlight("2013-11-07 14:00:00 +0000", 1383832800);
    addFlight("a flight without a date", 1383832800);
    showLoaded();

    UITableView* table = screen->tableView();
    ASSERT_EQ(table->numberOfSections(), 4) << "the flight without a date is left out";
    const std::vector<std::string> headers = {"November 2013", "March 2013", "January 2013", "December 2012"};
    for (long section = 0; section < 4; ++section)
        EXPECT_EQ(textOf(screen->tableView_titleForHeaderInSection(table, section).get()), headers[section]);
    ASSERT_EQ(table->numberOfRowsInSection(0), 2);
    EXPECT_EQ(cellText(0, 0, true), "Nov 7 - 8:00 utc");
    EXPECT_EQ(cellText(0, 1, true), "Nov 7 - 14:00 utc");
    EXPECT_EQ(cellText(0, 0), "n/a - n/a, 00:10");
    harness.snapshot("sensors-recorded-flights.png", nullptr, 2);
}

TEST_F(RecordedFlightsTest, AMailedFlightCarriesItsKmlUnderANameWithoutASlash)
{
    addFlight("2013-05-04 09:05:00 +0000", 1367658300);
    showLoaded();
    choose(0, 0, 1);
    auto* mail = dynamic_cast<MFMailComposeViewController*>(screen->presentedViewController());
    ASSERT_NE(mail, nullptr);
    mail->send();
    const std::vector<std::string> mails = MFMailComposeViewController::sentMails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(screen->presentedViewController(), nullptr) << "the composer is dismissed";

    // python3's email reads the message; the attachment goes beside it for the KML reader.
    const std::string kml = harness.home() + "/flight.kml";
    const std::string script = harness.home() + "/read.py";
    std::ofstream(script) << "import email, sys\n"
                             "m = email.message_from_binary_file(open(sys.argv[1], 'rb'))\n"
                             "print('subject:', m['Subject'])\n"
                             "for part in m.walk():\n"
                             "    if part.get_filename():\n"
                             "        print('file:', part.get_filename(), part.get_content_type())\n"
                             "        open(sys.argv[2], 'wb').write(part.get_payload(decode=True))\n"
                             "    elif part.get_content_type() == 'text/plain':\n"
                             "        print('body:', part.get_payload(decode=True).decode())\n";
    const ShellCommand read = ShellCommand::run("python3 " + script + " '" + mails[0] + "' '" + kml + "'");
    ASSERT_EQ(read.status, 0) << read.output;
    EXPECT_NE(read.output.find("subject: Pelindor recorded flight \"2013-5-4 9:5 n/a-n/a, 00:10\""), std::string::npos)
        << read.output;
    EXPECT_NE(read.output.find("file: 2013-5-4 9:5 n_a-n_a, 00:10.kml application/vnd.google-earth.kml+xml"),
              std::string::npos)
        << read.output;
    EXPECT_NE(read.output.find("body: Flight recorded by Pelindor Pro 5 for iOS"), std::string::npos) << read.output;

    if (installed("ogrinfo")) {
        const ShellCommand layers = ShellCommand::run("ogrinfo -ro -al -so '" + kml + "'");
        ASSERT_EQ(layers.status, 0) << layers.output;
        EXPECT_NE(layers.output.find("Feature Count: 3"), std::string::npos) << layers.output;
    } else {
        const ShellCommand points =
            ShellCommand::run("python3 -c \"import sys, xml.etree.ElementTree as E; t = E.parse(sys.argv[1]); "
                "print(len(t.getroot().findall('.//{http://www.opengis.net/kml/2.2}Placemark')))\" '" + kml + "'");
        ASSERT_EQ(points.status, 0) << points.output;
        EXPECT_EQ(points.output, "3\n");
    }
}

TEST_F(RecordedFlightsTest, AReplayResetsTheTimeLogStartsAndSwitchesThePlayerOn)
{
    addFlight("2013-05-04 09:05:00 +0000", 1367658300);
    showLoaded();
    int started = 0;
    NSObject observer;
    NSNotificationCenter::defaultCenter()->addObserver(
        &observer, [&started](NSNotification*) { ++started; },
        nsString(InputAdapterFlightReplay::kReplayDidStartNotification).get(), nullptr);
    recorder->manualStart();

    choose(0, 0, 0);
    NSNotificationCenter::defaultCenter()->removeObserver(&observer);
    EXPECT_EQ(resets, 1);
    EXPECT_FALSE(recorder->isRecording()) << "the manual recording stops";
    EXPECT_TRUE(replay->isPlaying());
    EXPECT_EQ(textOf(replay->flightID()), "2013-05-04 09:05:00 +0000");
    EXPECT_EQ(started, 1);
}

TEST_F(RecordedFlightsTest, DuringAFlightTheReplayIsRefusedWithAReasonAndNothingReset)
{
    addFlight("2013-05-04 09:05:00 +0000", 1367658300);
    showLoaded();
    *inFlight = true;
    recorder->manualStart();

    choose(0, 0, 0);
    EXPECT_EQ(resets, 0) << "the flight in progress keeps its time log";
    EXPECT_TRUE(recorder->isRecording());
    EXPECT_FALSE(replay->isPlaying());
    const std::vector<Ref<UIAlertView>> alerts = AlertPresenter::sharedPresenter()->shownAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(textOf(alerts[0]->message()).find("flight is in progress"), std::string::npos);
    alerts[0]->tapButtonAtIndex(0);
    *inFlight = false;
}

TEST_F(RecordedFlightsTest, ADeletedFlightLeavesTheList)
{
    addFlight("2013-05-04 09:05:00 +0000", 1367658300);
    addFlight("2013-05-06 09:05:00 +0000", 1367831100);
    showLoaded();
    ASSERT_EQ(screen->tableView()->numberOfRowsInSection(0), 2);
    screen->tableView_commitEditingStyle(screen->tableView(), UITableViewCellEditingStyleDelete,
                                         NSIndexPath::indexPathForRow(0, 0).get());
    ASSERT_TRUE(runUntil([this] { return !screen->progressView(); }));
    run(0.5);
    ASSERT_EQ(screen->tableView()->numberOfRowsInSection(0), 1);
    EXPECT_EQ(cellText(0, 0, true), "May 6 - 9:05 utc");
    EXPECT_EQ(recorder->availableFlights()->count(), 1u);
}

TEST_F(RecordedFlightsTest, LeavingWhileLoadingLeavesTheListsEmptyAndTheOverlayGone)
{
    for (int day = 1; day <= 28; ++day) {
        char flightID[32];
        std::snprintf(flightID, sizeof flightID, "2013-02-%02d 10:00:00 +0000", day);
        addFlight(flightID, 1359712800 + (day - 1) * 86400.0);
    }
    UINavigationController* navigation = harness.showInNavigation(screen);
    UIProgressOverlay* overlay = screen->progressView();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(textOf(overlay->labelText()), "Loading flights…");
    navigation->pushViewController(makeRef<UIViewController>(), false);
    EXPECT_EQ(screen->progressView(), nullptr);
    run(0.5);
    EXPECT_EQ(screen->sectionsTitles()->count(), 0u);
    EXPECT_EQ(UIProgressOverlay::overlayForView(screen->view()), nullptr) << "the overlay is off the screen";
    // The stopped load still reads the recorder (and the test's clock) until it hands back.
    EXPECT_TRUE(runUntil([this] { return !screen->isLoading(); }));
}

}  // namespace
