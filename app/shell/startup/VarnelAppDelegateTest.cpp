/*
 * Drives the application delegate through launch, opened URLs, backgrounding and termination, with
 * recorders in place of the importers and the modules' states. launch() or launchWith() builds the
 * delegate from the lambdas of services() and waits for the root screen; open() then hands it a
 * URL and moves a manual clock past the handling delay. What happened is read from the recorded
 * calls, the visible alerts and the files on the temporary device. The clock, the application
 * object, the time log and the alert presenter are shared by the whole process, so a flight or an
 * alert left behind would reach the next launch.
 */
#include "app/shell/startup/VarnelAppDelegate.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/documents/MailBackup.h"
#include "app/map/MapManager.h"
#include "app/navplan/GPSEventsTestSupport.h"
#include "app/navplan/LogsController.h"
#include "app/navplan/NavplansController.h"
#include "app/navplan/TimeController.h"
#include "app/sensors/SensorsManager.h"
#include "app/shell/startup/PelindorEnvironment.h"
#include "app/shell/root/DisclaimerView.h"
#include "app/shell/startup/RemoteDocumentFetch.h"
#include "app/shell/startup/ShellServices.h"
#include "app/shell/startup/StartupTestSupport.h"
#include "app/store/MapStore.h"
#include "app/store/MapStoreDownloadQueue.h"
#include "app/testing/ScreenHarness.h"
#include "pelindor/flights/FlightTracking.h"
#include "pelindor/services/FakeServicesTestSupport.h"
#include "pelindor/services/OnlineServicesDiscovery.h"
#include "pelindor/services/ServicesConfiguration.h"
#include "pelindor/store/PackageTestSupport.h"
#include "platform/foundation/CurlTrustFile.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/PlatformClock.h"
#include "platform/testing/KeptManualClock.h"
#include "platform/testing/NSStringText.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UITabBarController.h"
#include "qlx/client/ClientTestSupport.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseStringFromText.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/notification/NotificationCenter.h"
#include "qlx/remote/RemoteTestSupport.h"
#include "qlx/testing/BaseStringText.h"
#include "qlx/storage/StoragePaths.h"
#include "qlx/storage/StoragePathsObjc.h"

namespace {

// 2026-03-01 10:00:00 UTC.
constexpr double kTen = 1772359200;

Ref<NSURL> url(const std::string& text)
{
    return NSURL::URLWithString(nsString(text).get());
}

// A link of the mail backup's form carrying `value` as a keyed archive.
std::string linkCarrying(const std::string& scheme, const std::string& host, const NSObject* value)
{
    // The value is archived first and the archive then becomes the link's payload, so the link
    // alone carries everything needed to restore it.
    Ref<NSError> error;
    Ref<NSData> archive = NSKeyedArchiver::archivedDataWithRootObject(value, &error);
    return MailBackup::tempMailBackupFromData(archive.get())->getURLEncodedDataWithURLScheme(scheme, host);
}

// The alerts on screen, oldest first.
std::vector<Ref<UIAlertView>> alerts()
{
    // An alert that was answered is no longer visible and drops out here. That is what lets the
    // loops below expect exactly one alert for each case after tapping away the one before.
    std::vector<Ref<UIAlertView>> visible;
    for (Ref<UIAlertView>& alert : AlertPresenter::sharedPresenter()->shownAlerts())
        if (alert->isVisible())
            visible.push_back(alert);
    return visible;
}

// What the importers were handed.
struct Imported {
    // One entry per importer call: the kind, the file name and, for the importers that take data,
    // the length. A route.gpx holding "document" gives "route route.gpx 8".
    std::vector<std::string> calls;
    // The answer the importers give. `failure` is passed on only when this is false, and may be
    // left empty to see what the delegate says without a reason.
    bool succeeds = true;
    std::string failure;
};

// The harness is declared first, so it is made before the hub, the inputs and the logbook and is
// destroyed after them. The delegate comes after everything its services use.
class VarnelAppDelegateTest : public ::testing::Test {
protected:
    VarnelAppDelegateTest()
    {
        // Code that asks PlatformClock for the time gets kTen until the clock is moved, which
        // makes the delays and the flight times below exact.
        PlatformClock::setCurrent(&clock);
        // The hub's worker would otherwise run the clock past the delays tested here.
        clock.holdWorkers();
        // The device's folders, as the environment sets them.
        PelindorEnvironment::setupStorageLayout();
        // Records the status instead of ending the test process, so a test can go on and look at
        // what was saved before the exit.
        UIApplication::sharedApplication()->setExitHandler([this](int status) { exitStatus = status; });
        logbook->initializeDB();
    }
    ~VarnelAppDelegateTest() override
    {
        // A test may never launch, or may have dropped its delegate. Otherwise the flight is reset
        // through the delegate while it still exists, because the time log is shared and would
        // carry the flight into the next test. The manual clock is taken away last.
        if (delegate) {
            delegate->flightController()->resetTimeAndEvents();
            delegate = nullptr;
        }
        PlatformClock::setCurrent(nullptr);
    }

    // The lambdas hold `this`, so a set of services must not be used after the fixture is gone.
    // Each call builds a fresh set, but all sets write to the same `imported` and `moduleStates`.
    VarnelAppDelegate::Services services()
    {
        VarnelAppDelegate::Services services;
        // Copied into the three importers below. The call is noted before the answer is chosen, so
        // a failing import is recorded as well.
        const auto record = [this](const std::string& kind, const std::string& what, std::string* failure) {
            imported.calls.push_back(kind + " " + what);
            if (!imported.succeeds)
                *failure = imported.failure;
            return imported.succeeds;
        };
        // Charts are handed over as a path, the other two kinds as bytes with a name. Only the
        // file name is kept, since the folder depends on where the temporary device lies.
        services.chart = [record](const std::string& path, std::string* failure) {
            return record("chart", std::filesystem::path(path).filename().string(), failure);
        };
        services.route = [record](const NSData* data, const std::string& name, std::string* failure) {
            return record("route", name + " " + std::to_string(data->length()), failure);
        };
        services.aircraft = [record](const NSData* data, const std::string& name, std::string* failure) {
            return record("aircraft", name + " " + std::to_string(data->length()), failure);
        };
        services.loadDatabase = [] {};
        // The order matters, as the three are told apart by position alone: restoring at launch,
        // saving the default set on resigning or entering the background, and saving all at
        // termination.
        services.moduleStates = {[this] { moduleStates.push_back("restore"); },
                                 [this] { moduleStates.push_back("save the default set"); },
                                 [this] { moduleStates.push_back("save all"); }};
        services.rootScreen = [](VarnelAppDelegate*) { return makeRef<UIViewController>(); };
        services.sensors = [this] { return hub.get(); };
        // Each launch gets a new flight controller over the same shared time log, inputs and
        // logbook. A second launch in one test therefore sees the times the first one left, unless
        // they are reset in between.
        services.makeFlightController = [this] {
            return makeRef<FlightController>(TimeController::currentFlightSharedTimerController(),
                                             makeRef<GPSEventsController>(inputs), logbook.get());
        };
        return services;
    }

    // Launches as the application runner does and waits until the root screen is up.
    void launch(Ref<NSURL> launchURL = nullptr) { launchWith({}, std::move(launchURL)); }
    // The same with services changed first.
    void launchWith(const std::function<void(VarnelAppDelegate::Services&)>& change, Ref<NSURL> launchURL = nullptr)
    {
        // Changes are made to a copy before the delegate takes it over; once moved into the
        // delegate, the services can no longer be altered from here.
        VarnelAppDelegate::Services chosen = services();
        // launch() passes an empty function, and calling an empty std::function throws.
        if (change)
            change(chosen);
        // A second launch in the same test replaces the earlier delegate here. The window and tab
        // bar controller have to be in place before the launch call below.
        delegate = makeRef<VarnelAppDelegate>(std::move(chosen));
        delegate->setWindow(Ref<UIWindow>(harness.window()));
        delegate->setTabBarController(makeRef<UITabBarController>());
        UIApplication* application = UIApplication::sharedApplication();
        application->setDelegate(delegate.get());
        Ref<NSMutableDictionary> options = NSMutableDictionary::dictionaryWithCapacity(1);
        // Without a URL the key is left out altogether, so the delegate sees an ordinary start
        // rather than a null link.
        if (launchURL)
            options->setObject(launchURL, nsString(UIApplicationLaunchOptionsURLKey));
        // Returning true only means the launch was accepted. Loading goes on from the main loop,
        // so the delegate is usable once inited() holds. The ASSERT macros return from the
        // function they stand in, which is why this helper and open() return void.
        ASSERT_TRUE(delegate->application_didFinishLaunchingWithOptions(application, options.get()));
        ASSERT_TRUE(runMainLoopUntil([this] { return delegate->inited(); }));
    }

    // A URL handed to the running application, handled after its delay.
    void open(const std::string& text)
    {
        ASSERT_TRUE(delegate->application_handleOpenURL(UIApplication::sharedApplication(), url(text).get()));
        // Two seconds lie past the handling delay, and one turn of the main loop then runs what
        // has come due. Work that goes on afterwards, such as a fetch, still has to be waited for
        // by the caller.
        clock.advance(2.0);
        NSRunLoop::mainRunLoop()->runOnce();
    }

    // The default content is 8 bytes long, which is the 8 in the expected importer calls.
    std::string file(const std::string& name, const std::string& content = "document")
    {
        const std::string path = harness.device().root() + "/in/" + name;
        TemporaryDevice::writeFile(path, content);
        return path;
    }

    void startFlight()
    {
        // Block off is set to 09:50 and take off to 09:55, ten and five minutes before the clock's
        // start, and no landing follows, so the flight counts as in progress. The times go into
        // the shared time log, from which the delegate's flight controller reads them.
        TimeController* timeLog = TimeController::currentFlightSharedTimerController();
        timeLog->setBlockOffDate(NSDate::dateWithTimeIntervalSince1970(kTen - 600));
        timeLog->setTakeOffDate(NSDate::dateWithTimeIntervalSince1970(kTen - 300));
    }

    std::string statePath() const { return FlightController::persistentStatePath()->text(); }

    ScreenHarness harness;
    // Starts at kTen. Held by reference: the fixture uses the clock but does not own it.
    ManualClock& clock = keptManualClock(kTen);
    Ref<SensorsManager> hub = makeRef<SensorsManager>();
    std::shared_ptr<FakeInputs> inputs = std::make_shared<FakeInputs>();
    Ref<LogsController> logbook = makeRef<LogsController>();
    Imported imported;
    // What the delegate asked of the modules' states, in order.
    std::vector<std::string> moduleStates;
    Ref<VarnelAppDelegate> delegate;
    // -1 means that no exit was asked for; an orderly exit sets 0.
    int exitStatus = -1;
};

// The table pins down how extensions are matched: all lower or all upper case is accepted, while
// the mixed "Chart.Pdf" reaches no importer. It also shows both failure texts: ROUTE.GPX fails
// without a reason and gets the general one, plane.pld fails with "Not a profile" and that text is
// shown.
TEST_F(VarnelAppDelegateTest, DocumentURLsGoToTheImporterOfTheirExtension)
{
    launch();
    struct Case {
        const char* name;
        bool succeeds;
        const char* failure;
        const char* call;  // empty: no importer
        const char* title;
        const char* message;
    };
    const Case cases[] = {
        {"chart.pdf", true, "", "chart chart.pdf", "Document saved", "The document chart.pdf was imported"},
        {"CHART.PDF", true, "", "chart CHART.PDF", "Document saved", "The document CHART.PDF was imported"},
        {"Chart.Pdf", true, "", "", "Error",
         "The document Chart.Pdf could not be imported: This kind of file is not supported"},
        {"route.gpx", true, "", "route route.gpx 8", "Document saved", "The document route.gpx was imported"},
        {"ROUTE.GPX", false, "", "route ROUTE.GPX 8", "Error",
         "The document ROUTE.GPX could not be imported: This kind of file is not supported"},
        {"plane.PLD", true, "", "aircraft plane.PLD 8", "Document saved", "The document plane.PLD was imported"},
        {"plane.pld", false, "Not a profile", "aircraft plane.pld 8", "Error",
         "The document plane.pld could not be imported: Not a profile"},
        {"notes", true, "", "", "Error", "The document notes could not be imported: This kind of file is not supported"},
        {"notes.txt", true, "", "", "Error",
         "The document notes.txt could not be imported: This kind of file is not supported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case with no recorded calls, so the comparison below also catches an
        // importer called twice.
        imported = {};
        imported.succeeds = c.succeeds;
        imported.failure = c.failure;
        open("file://" + file(c.name));
        // A case without an importer must leave the list empty, not holding one empty entry.
        EXPECT_EQ(imported.calls, std::string(c.call).empty() ? std::vector<std::string>{}
                                                              : std::vector<std::string>{c.call});
        ASSERT_EQ(alerts().size(), 1u);
        EXPECT_EQ(textOf(alerts()[0]->title()), c.title);
        EXPECT_EQ(textOf(alerts()[0]->message()), c.message);
        // The alert has to go before the next case, which again expects exactly one.
        alerts()[0]->tapButtonAtIndex(0);
        // The URL is dropped once it was handled, after a failed import too.
        EXPECT_FALSE(delegate->backupUrl());
    }
}

TEST_F(VarnelAppDelegateTest, AURLOpenedDuringLoadingIsHandledOnceTheScreensAreUp)
{
    // The file is written before the launch, and the URL travels in the launch options instead of
    // through open(). By the time launch() returns, the import has run and its alert is up.
    launch(url("file://" + file("chart.pdf")));
    EXPECT_EQ(imported.calls, std::vector<std::string>{"chart chart.pdf"});
    ASSERT_EQ(alerts().size(), 1u);
}

// Counted from the first URL: nothing has run at 1 s, when the second URL arrives. At 3 s both
// delays are over, yet only second.pdf was imported. The look at 4 s would show a second run as a
// further entry.
TEST_F(VarnelAppDelegateTest, OfTwoURLsWithinTheDelayOnlyTheLaterIsHandledOnce)
{
    launch();
    UIApplication* application = UIApplication::sharedApplication();
    delegate->application_handleOpenURL(application, url("file://" + file("first.pdf")).get());
    clock.advance(1.0);
    NSRunLoop::mainRunLoop()->runOnce();
    EXPECT_TRUE(imported.calls.empty()) << "nothing before the delay";
    delegate->application_handleOpenURL(application, url("file://" + file("second.pdf")).get());
    clock.advance(2.0);
    NSRunLoop::mainRunLoop()->runOnce();
    clock.advance(1.0);
    NSRunLoop::mainRunLoop()->runOnce();
    EXPECT_EQ(imported.calls, std::vector<std::string>{"chart second.pdf"});
}

TEST_F(VarnelAppDelegateTest, LinkedDocumentsAreFetchedOverHTTPSWithALimit)
{
    TestCertificates certificates;
    if (!certificates.ok())
        GTEST_SKIP() << "the openssl tool is not installed";
    // The server's certificate comes from the test's own authority, so this has to be set before
    // the first fetch; without it the HTTPS connection would be refused and each case would end in
    // an error.
    CurlTrustFile::setPath(certificates.caFile());
    ScriptedHttpServer server(&certificates);
    server.setResource("/docs/route.gpx", "<gpx></gpx>");
    // One byte over the limit, the smallest document that has to be refused.
    server.setResource("/docs/big.gpx", std::string(RemoteDocumentFetch::kMaximumSize + 1, 'x'));
    launch();
    // Swaps the 5 letters of "https" for the application's scheme and keeps the server's host and
    // port. The delegate has to turn the link back into an HTTPS address to reach the server.
    const std::string base = "pelinpro" + server.url("").substr(std::string("https").size());
    struct Case {
        const char* path;
        const char* call;
        const char* title;
    };
    const Case cases[] = {
        {"/docs/route.gpx", "route route.gpx 11", "Document saved"},
        {"/docs/big.gpx", "", "Error"},
        {"/docs/missing.gpx", "", "Error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        imported = {};
        open(base + c.path);
        // open() only starts the fetch. Success, a document over the limit and a missing one all
        // end in an alert, so waiting for an alert covers the three cases.
        ASSERT_TRUE(runMainLoopUntil([] { return !alerts().empty(); }));
        // The 11 in the first case is the length of "<gpx></gpx>", so the whole body arrived. The
        // two failures never get as far as an importer.
        EXPECT_EQ(imported.calls, std::string(c.call).empty() ? std::vector<std::string>{}
                                                              : std::vector<std::string>{c.call});
        EXPECT_EQ(textOf(alerts()[0]->title()), c.title);
        alerts()[0]->tapButtonAtIndex(0);
    }
    CurlTrustFile::setPath("");
}

TEST_F(VarnelAppDelegateTest, ANavigationPlanLinkIsSavedOnlyAfterTheUserAgrees)
{
    launch();
    // The smallest plan used here: a title and an empty list of legs. It is not archived as the
    // root but under "navigationPlan" in an outer dictionary, where the delegate looks for it.
    Ref<NSMutableDictionary> plan = NSMutableDictionary::dictionaryWithCapacity(2);
    plan->setObject(nsString("Alps"), nsString("title"));
    plan->setObject(NSMutableArray::arrayWithCapacity(0), nsString("Legs"));
    Ref<NSMutableDictionary> carried = NSMutableDictionary::dictionaryWithCapacity(1);
    carried->setObject(plan, nsString("navigationPlan"));
    const std::string link = linkCarrying("pelinpro", "importdata", carried.get());
    const std::string folder = NavplansController::savePath()->text();
    // Counts the saved plans by their extension, so other files in the folder do not disturb the
    // result. Adding the comparison adds 1 for a match and 0 otherwise.
    const auto plans = [&folder] {
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            count += entry.path().extension() == ".nav";
        return count;
    };

    open(link);
    // Opening the link only asks. Nothing may be written before the answer.
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(textOf(alerts()[0]->title()), "Restore navigation plan");
    alerts()[0]->tapButtonAtIndex(0);  // cancel
    EXPECT_EQ(plans(), 0u);
    // Cancelling forgets the link as well, so the same plan can only come back by opening the link
    // again, as the next step does.
    EXPECT_FALSE(delegate->backupUrl());

    open(link);
    alerts()[0]->tapButtonAtIndex(1);
    // One new file, and no alert follows: a successful restoration is silent.
    EXPECT_EQ(plans(), 1u);
    EXPECT_TRUE(alerts().empty());
}

TEST_F(VarnelAppDelegateTest, LinksThatDoNotDecodeToTheirValuesRestoreNothing)
{
    launch();
    // This one decodes and unarchives without trouble; what fails is the type of the value under
    // "navigationPlan", a string where a dictionary is needed.
    Ref<NSMutableDictionary> noPlan = NSMutableDictionary::dictionaryWithCapacity(1);
    noPlan->setObject(nsString("text"), nsString("navigationPlan"));
    // Here the archive itself is sound but its root is an array, so there is no key to look up.
    Ref<NSMutableArray> notADictionary = NSMutableArray::arrayWithCapacity(1);
    notADictionary->addObject(nsString("x"));
    // The payload is well formed as an encoding, but its 14 bytes are not a keyed archive. This
    // separates a failure to unarchive from a failure to decode.
    const std::string plainBytes =
        MailBackup::tempMailBackupFromData(NSData::dataWithBytes("not an archive", 14).get())
            ->getURLEncodedDataWithURLScheme("pelinpro", "importdata");
    const struct {
        const char* name;
        std::string link;
    } cases[] = {
        {"not base64url", "pelinpro://importdata?%%%***"},
        {"no payload", "pelinpro://importdata"},
        {"bytes that are no archive", plainBytes},
        {"a plan that is no dictionary", linkCarrying("pelinpro", "importdata", noPlan.get())},
        {"an archive of an array", linkCarrying("pelinpro", "importdata", notADictionary.get())},
    };
    // The user is asked before the payload is judged: the first alert is the question, and
    // agreeing to it brings the failure. A link that cannot be read therefore takes two taps to be
    // done with.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.link);
        ASSERT_EQ(alerts().size(), 1u);
        alerts()[0]->tapButtonAtIndex(1);  // ok
        ASSERT_EQ(alerts().size(), 1u);
        EXPECT_EQ(textOf(alerts()[0]->title()), "Restoration failed");
        alerts()[0]->tapButtonAtIndex(0);
    }
    // A flight-state link that does not decode fails at once, without a question.
    const std::string stateBytes = MailBackup::tempMailBackupFromData(NSData::dataWithBytes("not an archive", 14).get())
                                       ->getURLEncodedDataWithURLScheme("stavrelo", "restoreState");
    // The first link fails on decoding and the second on unarchiving; both must lead straight to
    // the failure alert.
    for (const std::string& link : {std::string("stavrelo://restoreState?!!"), stateBytes}) {
        SCOPED_TRACE(link);
        open(link);
        ASSERT_EQ(alerts().size(), 1u);
        EXPECT_EQ(textOf(alerts()[0]->title()), "Restoration failed");
        alerts()[0]->tapButtonAtIndex(0);
    }
}

TEST_F(VarnelAppDelegateTest, TheFlightStateHandedOverAtTerminationComesBackAfterTheUserAgrees)
{
    launch();
    startFlight();
    Ref<NSMutableDictionary> checklist = NSMutableDictionary::dictionaryWithCapacity(1);
    checklist->setObject(NSNumber::numberWithLongLong(3), nsString("step"));
    delegate->flightController()->setClps(checklist);
    // Kept to tell the restored flight from a new one started in its place.
    const std::string flightID = textOf(delegate->flightController()->flightID().get());

    UIApplication* application = UIApplication::sharedApplication();
    // Termination does two things for a flight in progress: it opens a link holding the flight's
    // state and it writes the state file. Both are checked below.
    delegate->applicationWillTerminate(application);
    const std::string handOver = delegate->handOverURL();
    // rfind() with position 0 matches only at the very start, so this tests the prefix.
    ASSERT_EQ(handOver.rfind("stavrelo://restoreState?", 0), 0u) << handOver;
    ASSERT_EQ(application->openedURLs().size(), 1u);
    EXPECT_EQ(application->openedURLs()[0]->absoluteString()->text(), handOver);
    EXPECT_TRUE(std::filesystem::exists(statePath())) << "a flight in progress is written at termination";

    // Clears the flight, so that a flight in progress further down can only have come from the
    // link.
    delegate->flightController()->resetTimeAndEvents();
    EXPECT_FALSE(delegate->flightController()->flightInProgress());
    open(handOver);
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(textOf(alerts()[0]->title()), "Restore flight");
    alerts()[0]->tapButtonAtIndex(0);  // keep the current flight
    // Declining leaves things as they were, here without a flight.
    EXPECT_FALSE(delegate->flightController()->flightInProgress());

    // The state travels in the link's text, so the same link works again after it was declined.
    open(handOver);
    alerts()[0]->tapButtonAtIndex(1);
    EXPECT_TRUE(delegate->flightController()->flightInProgress());
    // The same ID shows that the old flight was continued.
    EXPECT_EQ(textOf(delegate->flightController()->flightID().get()), flightID);
    ASSERT_TRUE(delegate->flightController()->clps());
}

TEST_F(VarnelAppDelegateTest, GoingToTheBackgroundSavesAndEndsUnlessAskedToRun)
{
    // Both settings are run in one test, each with a launch of its own; the preference is stored
    // before the launch so that it holds from the start.
    for (const bool runInBackground : {false, true}) {
        SCOPED_TRACE(runInBackground ? "runs in the background" : "ends");
        NSUserDefaults::standardUserDefaults()->setObject(NSNumber::numberWithBool(runInBackground),
                                                           nsString("runInBackground"));
        launch();
        startFlight();
        // Launching has already recorded a "restore" and may have written files. Clearing the
        // status, the two files and the list makes sure that what is found afterwards came from
        // going to the background. Removing a file that does not exist is no error.
        exitStatus = -1;
        std::filesystem::remove(statePath());
        std::filesystem::remove(MapStoreDownloadQueue::persistentQueuePath());
        moduleStates.clear();
        UIApplication::sharedApplication()->enterBackground();
        // Resigning first, then entering the background: each saves.
        EXPECT_EQ(moduleStates, (std::vector<std::string>{"save the default set", "save the default set"}));
        EXPECT_TRUE(delegate->resigned());
        // With the setting off the application exits with 0 and writes the flight's state first;
        // with it on there is no exit and no state file. The download queue is written either way.
        EXPECT_EQ(exitStatus, runInBackground ? -1 : 0);
        EXPECT_EQ(std::filesystem::exists(statePath()), !runInBackground);
        EXPECT_TRUE(std::filesystem::exists(MapStoreDownloadQueue::persistentQueuePath())) << "the map downloads are kept";
        // The exit was only recorded, so the application can be brought back even after the pass
        // that ended.
        UIApplication::sharedApplication()->becomeActive();
        EXPECT_FALSE(delegate->resigned());
        // The second pass must start without the first one's flight and alerts.
        delegate->flightController()->resetTimeAndEvents();
        AlertPresenter::sharedPresenter()->reset();
    }
}

TEST_F(VarnelAppDelegateTest, AFlightInProgressAtTheLastLaunchIsRestoredAndQuestioned)
{
    launch();
    startFlight();
    ASSERT_TRUE(delegate->flightController()->writePersistentState());
    // The process ends here: the next one finds the state file and an empty time log.
    const std::string saved = TemporaryDevice::readFile(statePath());
    delegate->flightController()->resetTimeAndEvents();
    TemporaryDevice::writeFile(statePath(), saved);
    EXPECT_FALSE(delegate->flightController()->flightInProgress());

    // The old delegate goes first, as it would with its process. Clearing the presenter makes the
    // single alert below one that the second launch raised.
    delegate = nullptr;
    AlertPresenter::sharedPresenter()->reset();
    launch();
    // The flight comes back without a question; the alert then tells the user about the time that
    // is running.
    EXPECT_TRUE(delegate->flightController()->flightInProgress());
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(textOf(alerts()[0]->title()), "Flight time in progress");
}

TEST_F(VarnelAppDelegateTest, TheApproachChartsAreMadeAtLaunchBeforeLoading)
{
    std::vector<std::string> order;
    // Both steps write to one list, so their order can be compared. launchWith() returns once
    // loading is done, by which time both have run.
    launchWith([&order](VarnelAppDelegate::Services& services) {
        services.approachCharts = [&order] { order.push_back("approach charts"); };
        services.loadDatabase = [&order] { order.push_back("databases"); };
    });
    EXPECT_EQ(order, (std::vector<std::string>{"approach charts", "databases"}));
}

TEST_F(VarnelAppDelegateTest, TheModulesStatesComeBackWithTheScreensAndAreSavedOnLeaving)
{
    launch();
    EXPECT_EQ(moduleStates, std::vector<std::string>{"restore"});
    UIApplication* application = UIApplication::sharedApplication();
    // The delegate is called directly here, not through enterBackground(), so resigning is seen
    // alone and saves the default set once. Termination uses the third function and saves
    // everything.
    delegate->applicationWillResignActive(application);
    delegate->applicationWillTerminate(application);
    EXPECT_EQ(moduleStates, (std::vector<std::string>{"restore", "save the default set", "save all"}));
}

TEST_F(VarnelAppDelegateTest, TheDisclaimerComesUpAtStartUntilItIsAccepted)
{
    // With the key gone, the launch has no earlier acceptance to go by and has to present the
    // form.
    NSUserDefaults::standardUserDefaults()->removeObjectForKey(nsString("disableDisclaimer").get());
    launch();
    UIViewController* root = delegate->rootScreen();
    // The cast gives null if something else is presented. The reference keeps the form alive while
    // agree() takes it off the screen.
    Ref<DisclaimerView> form(dynamic_cast<DisclaimerView*>(root->presentedViewController()));
    ASSERT_NE(form, nullptr) << "shown over the root screen once it is up";
    EXPECT_EQ(form->titleBar()->superview(), form->view());
    EXPECT_TRUE(harness.snapshot("shell-startup-disclaimer-phone.png"));
    form->agree();
    EXPECT_EQ(root->presentedViewController(), nullptr);

    // The next start goes straight to the screens.
    delegate->applicationWillTerminate(UIApplication::sharedApplication());
    // The old start is ended completely, so the second launch can know of the acceptance only from
    // what was stored.
    delegate->flightController()->resetTimeAndEvents();
    delegate = nullptr;
    launch();
    EXPECT_EQ(dynamic_cast<DisclaimerView*>(delegate->rootScreen()->presentedViewController()), nullptr);
}

// The time log tells flight tracking of the flight, whose points and closing
// reach the online services; the application's end ends the services' work.
TEST_F(VarnelAppDelegateTest, TheTimeLogsFlightIsTrackedOnTheOnlineServices)
{
    FakeServices fake;
    ASSERT_TRUE(fake.ok());
    BundledResources resources;
    // A store of its own rather than the standard defaults. The host and the tracking switch are
    // set before the client and the tracker are made from it.
    BaseRef<BaseUserDefaults> store = adoptRef(new BaseUserDefaults(1));
    store->setObjectForKey(baseString(fake.authority()), baseString(ServicesConfiguration::kServicesHostKey));
    store->setBoolForKey(true, baseString(FlightTracking::kTrackingEnabledKey));
    BaseRef<OnlineServicesDiscovery> client = adoptRef(new OnlineServicesDiscovery(0, store.get()));
    BaseRef<FlightTracking> tracker = adoptRef(new FlightTracking(client.get(), store.get()));
    // The shared time log outlives the tracker: it lets go of it first.
    struct Untracked {
        // Locals are destroyed in reverse order, so this runs before the tracker goes, also when
        // an ASSERT leaves the test early.
        ~Untracked() { TimeController::currentFlightSharedTimerController()->setServices({}); }
    } untracked;
    int ended = 0;
    launchWith([&](VarnelAppDelegate::Services& services) {
        services.flightTracking = [&tracker] { return ShellServices::flightTracking(tracker.get()); };
        services.endOnlineServices = [&client, &ended] {
            client->shutdown();
            ++ended;
        };
    });
    // Not signed in: the time log says the flight may not be tracked.
    startFlight();
    const std::string flightID = textOf(delegate->flightController()->flightID().get());
    ASSERT_FALSE(flightID.empty());
    {
        BaseAutoreleasePool pool;
        auto* position = new (0) BaseDictionary();
        position->setObjectForCStringKey(new (0) BaseNumber(46.5), "latitude");
        position->setObjectForCStringKey(new (0) BaseNumber(7.5), "longitude");
        position->setObjectForCStringKey(new (0) BaseNumber(kTen), "timestamp");
        // The tracker listens for this notification, so posting it stands for a position fix from
        // the sensors. All three values are numbers, the time in seconds since 1970.
        NotificationCenter::defaultCenter()->postNotification(baseString(FlightTracking::kPositionNotification),
                                                              position, nullptr, nullptr);
    }
    // The request is made in the background. Once a location has been sent, the flight must
    // already be known to the service, so the next lines can look for it without waiting.
    ASSERT_TRUE(runMainLoopUntil([&] { return !fake.calls("add_locations").empty(); })) << fake.recordText();
    // The flight is asked for once, and under the ID the flight controller uses. That ties the
    // service's flight to the one in the time log.
    const auto flights = fake.calls("get_aircraft_flight");
    ASSERT_EQ(flights.size(), 1u);
    auto* pelinID = dynamic_cast<BaseString*>(
        BaseDictionary::objectForCStringKey(FakeServices::parameters(flights[0].get()), "pelin_id"));
    EXPECT_EQ(textOf(pelinID), flightID);

    // The time log's times reset: the tracked flight is closed.
    TimeController::currentFlightSharedTimerController()->resetTimeAndEvents();
    EXPECT_TRUE(runMainLoopUntil([&] { return !fake.calls("close_flight").empty(); })) << fake.recordText();

    delegate->applicationWillTerminate(UIApplication::sharedApplication());
    EXPECT_EQ(ended, 1);
    // Ended: what the tracker queues now is dropped.
    tracker->startFlight(baseString("after the end"));
    tracker->closeFlight();
    // The one reference is this test's own; an operation still queued would hold another. The time
    // log's services do not count either, which is why they have to be cut by `untracked` before
    // the tracker goes.
    EXPECT_EQ(tracker->retainCount(), 1) << "no operation holds the tracker";
}

}  // namespace

// Packages the user put into the file-sharing folder: terrain packages go in
// when their header says what their extension does, map packages move to the
// map store's folder, and every package leaves the shared folder.
TEST_F(VarnelAppDelegateTest, SharedFolderPackagesAreInstalledByWhatTheirHeadersSay)
{
    namespace fs = std::filesystem;
    const std::string shared = StoragePathsObjc::persistentFilesPath()->text();
    // Writes a package as a header dictionary followed by an array with a single file. The main
    // package name and the ID vary independently: stranger.epk has an elevation ID under a foreign
    // name, named-3d.3pk the right name with an elevation ID, and both must be refused.
    const auto package = [&shared](const std::string& name, const std::string& main, const std::string& id,
                                   const std::string& item) {
        TemporaryDevice::writeFile(shared + "/" + name,
                                   PackageWriter::dictionary({{"main_package", main}, {"sub_package", "S"}, {"package_unique_id", id}})
                                       + PackageWriter::array({PackageWriter::fileItem("", item, "bytes")}));
    };
    package("relief.3pk", "3D packages", "ch.quorvik.3d.demo", "relief.zr3");
    package("heights.epk", "Elevation", "ch.quorvik.dem_free.demo", "heights.zr3");
    package("stranger.epk", "Elsewhere", "ch.quorvik.dem_free.other", "stranger.zr3");
    package("named-3d.3pk", "3D packages", "ch.quorvik.dem_free.not3d", "named.zr3");
    TemporaryDevice::writeFile(shared + "/Demo.HPK", "map package");
    TemporaryDevice::writeFile(shared + "/notes.txt", "kept");
    // The map manager is made at launch, before this import: told, it lists its packages again.
    int reloads = 0;
    // The counter's address serves as the observer's identity and is what removes it again. A null
    // sender means that the notification is heard from any object.
    NSNotificationCenter::defaultCenter()->addObserver(
        &reloads, [&reloads](NSNotification*) { ++reloads; }, nsString(MapManager::kReloadMapsNotification).get(),
        nullptr);

    // Static, so no launch is needed; the services are passed in directly.
    VarnelAppDelegate::importItemsFromItunesFolder(services());
    NSNotificationCenter::defaultCenter()->removeObserver(&reloads);
    // One notice for the whole import, not one for each package.
    EXPECT_EQ(reloads, 1);

    const std::string elevation = StoragePaths::elevationPath()->cString();
    const std::string threeD = StoragePaths::packages3DPath()->cString();
    EXPECT_TRUE(fs::exists(threeD + "/relief.zr3"));
    EXPECT_TRUE(fs::exists(elevation + "/heights.zr3"));
    EXPECT_FALSE(fs::exists(elevation + "/stranger.zr3")) << "an elevation package must say so";
    EXPECT_FALSE(fs::exists(threeD + "/named.zr3")) << "a 3D package must say so";
    // The two refused packages are removed from the shared folder like the others, so they are not
    // tried again at the next import.
    for (const char* name : {"relief.3pk", "heights.epk", "stranger.epk", "named-3d.3pk", "Demo.HPK"})
        EXPECT_FALSE(fs::exists(shared + "/" + name)) << name;
    EXPECT_TRUE(fs::exists(shared + "/notes.txt"));
    // A map package is moved with its content unchanged.
    EXPECT_EQ(TemporaryDevice::readFile(MapStore::cachedMapsPackagesPath() + "/Demo.HPK"), "map package");
    // This import does not go through the importers for opened documents.
    EXPECT_TRUE(imported.calls.empty());
}
