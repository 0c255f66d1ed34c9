#include "app/navplan/FlightController.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/aircraft/Aircraft.h"
#include "app/navplan/FlightLogValues.h"
#include "app/navplan/FlightStateLifecycle.h"
#include "app/navplan/GPSEventsTestSupport.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/testing/CapturingDiagnostics.h"
#include "platform/testing/NSStringText.h"
#include "platform/testing/ShellCommand.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIAlertView.h"

namespace {

using V = FlightLogValues;
using Moment = FlightStateLifecycle::Moment;

// 2026-03-01 10:00:00 UTC.
constexpr double kTen = 1772359200;

Ref<NSDate> at(double seconds)
{
    return seconds > 0 ? NSDate::dateWithTimeIntervalSince1970(seconds) : nullptr;
}

// The distance flown in the bytes of a saved state; -1 without one.
double flownDistanceIn(const std::string& bytes)
{
    const Ref<NSData> data = NSData::dataWithBytes(bytes.data(), bytes.size());
    const Ref<NSObject> state = NSPropertyListSerialization::propertyListWithData(data.get(), nullptr);
    const Ref<NSObject> events = V::objectIn(dynamic_cast<const NSDictionary*>(state.get()), "eventsstate");
    const auto* dictionary = dynamic_cast<const NSDictionary*>(events.get());
    return dictionary ? V::doubleIn(dictionary, "flownDistance") : -1;
}

// One launch of the application: a time log, a detector, a flight controller
// and the lifecycle rules over the device's files.
struct Launch {
    explicit Launch(LogsController* logbook)
        : controller(makeRef<FlightController>(timeLog.get(), makeRef<GPSEventsController>(inputs), logbook)),
          lifecycle(controller.get())
    {
    }
    ~Launch() { timeLog->setFlightController(nullptr); }

    std::shared_ptr<FakeInputs> inputs = std::make_shared<FakeInputs>();
    Ref<TimeController> timeLog = TimeController::createTimerController();
    Ref<FlightController> controller;
    FlightStateLifecycle lifecycle;
};

class FlightControllerTest : public ::testing::Test {
protected:
    FlightControllerTest()
    {
        PlatformClock::setCurrent(&clock);
        logbook->initializeDB();
        AlertPresenter::sharedPresenter()->reset();
    }
    ~FlightControllerTest() override
    {
        AlertPresenter::sharedPresenter()->reset();
        PlatformClock::setCurrent(nullptr);
    }

    std::string statePath() const { return FlightController::persistentStatePath()->text(); }
    bool stateWritten() const { return std::filesystem::exists(statePath()); }
    std::size_t storedFlights() const { return logbook->allFlights()->count(); }
    std::size_t alerts() const { return AlertPresenter::sharedPresenter()->shownAlerts().size(); }

    TemporaryDevice device;
    ManualClock clock {kTen};
    Ref<LogsController> logbook = makeRef<LogsController>();
};

TEST_F(FlightControllerTest, LifecycleKeepsFlightsInProgressAndStoresTheOthers)
{
    struct Case {
        const char* name;
        double blockOff, takeOff, landing, blockOn;
        bool inProgress;
    } cases[] = {
        {"only a block-off time is kept", kTen - 600, 0, 0, 0, true},
        {"a take-off time without block-off is stored", 0, kTen - 300, 0, 0, false},
        {"no block-on yet is in progress", kTen - 3600, kTen - 3000, kTen - 600, 0, true},
        {"all four times are stored", kTen - 3600, kTen - 3000, kTen - 600, kTen - 300, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t storedBefore = storedFlights();
        {
            Launch first(logbook.get());
            first.lifecycle.handle(Moment::launch);
            first.lifecycle.handle(Moment::screensLoaded);
            first.timeLog->setBlockOffDate(at(c.blockOff));
            first.timeLog->setTakeOffDate(at(c.takeOff));
            first.timeLog->setLandingDate(at(c.landing));
            first.timeLog->setBlockOnDate(at(c.blockOn));
            EXPECT_EQ(first.controller->flightInProgress(), c.inProgress);
            first.lifecycle.handle(Moment::enterBackground);
            EXPECT_EQ(stateWritten(), c.inProgress);
            EXPECT_EQ(storedFlights(), storedBefore + (c.inProgress ? 0 : 1));
            EXPECT_EQ(static_cast<bool>(first.timeLog->blockOffDate() || first.timeLog->takeOffDate()), c.inProgress)
                << "a flight not in progress is reset";
        }
        AlertPresenter::sharedPresenter()->reset();
        Launch next(logbook.get());
        next.lifecycle.handle(Moment::launch);
        next.lifecycle.handle(Moment::screensLoaded);
        EXPECT_EQ(next.controller->flightInProgress(), c.inProgress) << "restored at the next launch";
        EXPECT_EQ(alerts(), c.inProgress ? 1u : 0u);
        if (c.inProgress) {
            EXPECT_EQ(textOf(AlertPresenter::sharedPresenter()->shownAlerts()[0]->title()), "Flight time in progress");
            EXPECT_DOUBLE_EQ(next.timeLog->blockOffDate()->timeIntervalSince1970(), c.blockOff);
            // "Create new": stored when needed, reset, the file gone.
            next.timeLog->alertView_clickedButtonAtIndex(AlertPresenter::sharedPresenter()->shownAlerts()[0].get(), 1);
            EXPECT_FALSE(next.timeLog->blockOffDate());
            EXPECT_FALSE(stateWritten());
        }
    }
}

TEST_F(FlightControllerTest, EveryChangeWritesTheStateOnceWritingIsOn)
{
    Launch launch(logbook.get());
    launch.lifecycle.handle(Moment::launch);
    launch.timeLog->setBlockOffDate(at(kTen));
    EXPECT_FALSE(stateWritten()) << "nothing is written before the saved state is back";
    launch.lifecycle.handle(Moment::screensLoaded);

    launch.timeLog->setTakeOffDate(at(kTen + 300));
    ASSERT_TRUE(stateWritten()) << "a killed process loses nothing";
    Ref<NSMutableDictionary> saved = FlightController::readPersistentState(nsString(statePath()).get());
    const NSDictionary* times = dynamic_cast<const NSDictionary*>(V::objectIn(saved.get(), "timesstate").get());
    EXPECT_DOUBLE_EQ(V::doubleIn(times, "takeOffDate"), kTen + 300);

    launch.inputs->speedValue = 20;
    launch.controller->eventsController()->didUpdateGPSInfo();
    clock.advance(FlightController::kTrackWriteInterval);
    NSRunLoop::mainRunLoop()->runOnce();
    launch.controller->waitForStateWrites();
    saved = FlightController::readPersistentState(nsString(statePath()).get());
    const NSDictionary* events = dynamic_cast<const NSDictionary*>(V::objectIn(saved.get(), "eventsstate").get());
    EXPECT_TRUE(V::boolIn(events, "didReach40KtsNotified")) << "so does a fix, within the interval";

    // Resigning active while in the background changes nothing; termination writes.
    launch.lifecycle.handle(Moment::enterBackground);
    launch.lifecycle.handle(Moment::resignActive);
    EXPECT_TRUE(launch.controller->flightInProgress());
    launch.lifecycle.handle(Moment::termination);
    EXPECT_TRUE(stateWritten());
    EXPECT_EQ(storedFlights(), 0u);

    // With "runInBackground" on, the background keeps the flight as it is.
    NSUserDefaults::standardUserDefaults()->setObject(NSNumber::numberWithBool(true), nsString("runInBackground"));
    launch.timeLog->setLandingDate(at(kTen + 900));
    launch.timeLog->setBlockOnDate(at(kTen + 1000));
    launch.lifecycle.handle(Moment::becomeActive);
    launch.lifecycle.handle(Moment::enterBackground);
    EXPECT_EQ(storedFlights(), 0u);
    launch.lifecycle.handle(Moment::termination);
    EXPECT_EQ(storedFlights(), 1u);
    EXPECT_FALSE(stateWritten());
}

// What a process killed after any second of a flight would find on disk: the
// writes asked for so far are done (a kill during a write leaves the one
// before, whole), so the file must hold every time of the log set so far and
// a track at most one write interval old; without a flight, nothing.
TEST_F(FlightControllerTest, AKilledFlightLosesNoTimeAndAtMostOneIntervalOfTrack)
{
    Launch launch(logbook.get());
    launch.lifecycle.handle(Moment::launch);
    launch.lifecycle.handle(Moment::screensLoaded);
    FakeInputs& inputs = *launch.inputs;
    GPSEventsController& detector = *launch.controller->eventsController();

    struct Second {
        double distance;  // flown, as the detector has it
        std::string onDisk;
    };
    std::vector<Second> seconds;
    // One second of flight: the clock moves, a fix comes, the loop runs its
    // timers, then the process is "killed".
    auto fly = [&](double speed) {
        clock.advance(1);
        inputs.speedValue = speed;
        inputs.longitude += speed > 0 ? 0.001 : 0;
        detector.didUpdateGPSInfo();
        NSRunLoop::mainRunLoop()->runOnce();
        launch.controller->waitForStateWrites();
        seconds.push_back({detector.flownDistance(), stateWritten() ? TemporaryDevice::readFile(statePath()) : ""});
    };
    auto onDisk = [&](const char* group, const char* key) {
        const Ref<NSMutableDictionary> saved = FlightController::readPersistentState(nsString(statePath()).get());
        const auto* entries = dynamic_cast<const NSDictionary*>(V::objectIn(saved.get(), group).get());
        return V::doubleIn(entries, key);
    };
    // Since second `from`, the file is never older than one interval, and
    // changes at most once per interval between the times of the log.
    auto checkTrack = [&](std::size_t from, std::size_t to) {
        std::size_t changes = 0;
        for (std::size_t s = from; s < to; ++s) {
            SCOPED_TRACE("second " + std::to_string(s));
            const std::size_t oldest = s >= FlightController::kTrackWriteInterval
                                           ? s - static_cast<std::size_t>(FlightController::kTrackWriteInterval)
                                           : 0;
            EXPECT_GE(flownDistanceIn(seconds[s].onDisk), seconds[oldest].distance);
            changes += s > from && seconds[s].onDisk != seconds[s - 1].onDisk;
        }
        EXPECT_LE(changes, (to - from) / static_cast<std::size_t>(FlightController::kTrackWriteInterval) + 1);
    };

    for (int s = 0; s < 20; ++s)
        fly(s < 10 ? 0 : 20);
    EXPECT_FALSE(stateWritten()) << "no flight: the fixes write nothing, even moving";

    launch.timeLog->setBlockOffDate(at(kTen + 20));
    EXPECT_DOUBLE_EQ(onDisk("timesstate", "blockOffDate"), kTen + 20) << "written before the call returns";
    for (int s = 0; s < 5; ++s)
        fly(25);
    launch.timeLog->setTakeOffDate(at(kTen + 25));
    EXPECT_DOUBLE_EQ(onDisk("timesstate", "takeOffDate"), kTen + 25);
    const std::size_t airborne = seconds.size();
    for (int s = 0; s < 95; ++s)
        fly(50);
    ASSERT_GT(seconds.back().distance, 0);
    checkTrack(airborne, seconds.size());
    EXPECT_DOUBLE_EQ(onDisk("timesstate", "blockOffDate"), kTen + 20) << "the times stay";

    launch.timeLog->setLandingDate(at(kTen + 120));
    EXPECT_DOUBLE_EQ(onDisk("timesstate", "landingDate"), kTen + 120);
    EXPECT_DOUBLE_EQ(onDisk("eventsstate", "flownDistance"), seconds.back().distance)
        << "a time of the log writes the track as it is";
    for (int s = 0; s < 5; ++s)
        fly(5);
    launch.timeLog->setBlockOnDate(at(kTen + 130));
    EXPECT_DOUBLE_EQ(onDisk("timesstate", "blockOnDate"), kTen + 130);
    const std::string finished = TemporaryDevice::readFile(statePath());
    for (int s = 0; s < 30; ++s)
        fly(s < 10 ? 5 : 25);
    EXPECT_EQ(TemporaryDevice::readFile(statePath()), finished) << "the flight is over: fixes write nothing";

    launch.lifecycle.handle(Moment::termination);
    EXPECT_FALSE(stateWritten()) << "stored and reset at termination";
    EXPECT_EQ(storedFlights(), 1u);
}

TEST_F(FlightControllerTest, RestoredStatesKeepTheirIdentifierAndChecklistsOnlyWhenGiven)
{
    Launch launch(logbook.get());
    Ref<NSMutableDictionary> state = launch.controller->persistentState();
    EXPECT_TRUE(V::objectIn(state.get(), "flightID"));
    for (const char* absent : {"checklistState", "emergencychecklistState", "checklistPath"})
        EXPECT_FALSE(V::objectIn(state.get(), absent)) << absent;

    // Without "flightID" the flight has none until the next reset.
    state->removeObjectForKey(nsString("flightID").get());
    Ref<NSMutableDictionary> progress = NSMutableDictionary::dictionaryWithCapacity(1);
    V::putBool(progress.get(), "step 1", true);
    V::put(state.get(), "checklistState", progress);
    launch.controller->setPersistentState(state.get());
    EXPECT_FALSE(launch.controller->flightID());
    ASSERT_TRUE(launch.controller->clps());
    EXPECT_FALSE(launch.controller->emclps());
    EXPECT_TRUE(V::objectIn(launch.controller->persistentState().get(), "checklistState"));
    launch.controller->resetTimeAndEvents();
    ASSERT_TRUE(launch.controller->flightID());
    EXPECT_EQ(textOf(launch.controller->flightID().get()), "2026-03-01 10:00:00 +0000");
}

TEST_F(FlightControllerTest, PythonReadsTheWrittenStateWithItsKeysAndTypes)
{
    if (std::system("command -v python3 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is not installed";
    Launch launch(logbook.get());
    launch.timeLog->setBlockOffDate(at(kTen + 0.25));
    launch.timeLog->storeCrew(nsString("A. Pilot"));
    launch.controller->setChecklistPath(nsString("Checklists/DR400.json"));
    ASSERT_TRUE(launch.controller->writePersistentState());

    const std::string script = device.root() + "/check.py";
    TemporaryDevice::writeFile(script, R"(import plistlib, sys
state = plistlib.load(open(sys.argv[1], 'rb'))
times, events = state['timesstate'], state['eventsstate']
assert isinstance(state['flightID'], str), state
assert len(events) == 11 and all(isinstance(v, (bool, float)) for v in events.values()), events
assert isinstance(times['blockOffDate'], float) and times['blockOffDate'] == 1772359200.25, times
assert 'takeOffDate' not in times and times['crew'] == 'A. Pilot' and times['landingCount'] == 0, times
assert state['checklistPath'] == 'Checklists/DR400.json'
assert 'checklistState' not in state and 'emergencychecklistState' not in state
print('ok')
)");
    const ShellCommand read = ShellCommand::run("python3 " + script + " " + statePath() + " 2>&1");
    EXPECT_EQ(read.status, 0) << read.output;
    EXPECT_EQ(read.output, "ok\n");
}

TEST_F(FlightControllerTest, ATruncatedStateRestoresNothingAndStaysUntilTheFlightChanges)
{
    const std::string truncated = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>flightID</key><str";
    TemporaryDevice::writeFile(statePath(), truncated);
    CapturingDiagnostics diagnostics;
    Launch launch(logbook.get());
    launch.lifecycle.handle(Moment::launch);
    launch.lifecycle.handle(Moment::screensLoaded);
    EXPECT_NE(diagnostics.text().find("is unreadable"), std::string::npos) << diagnostics.text();
    EXPECT_FALSE(launch.timeLog->blockOffDate());
    EXPECT_EQ(alerts(), 0u);
    EXPECT_EQ(TemporaryDevice::readFile(statePath()), truncated);
}

TEST_F(FlightControllerTest, AFinishedFlightGoesToTheLogbookWithItsTimes)
{
    Launch launch(logbook.get());
    launch.timeLog->setAircraftIdent(nsString("F-GABC"));
    launch.timeLog->setBlockOffDate(at(kTen));
    launch.timeLog->setBlockOnDate(at(kTen + 4200));
    launch.timeLog->setLandingCount(2);
    launch.controller->saveFlightIfNeeded();
    Ref<NSArray> flights = logbook->allFlights();
    ASSERT_EQ(flights->count(), 1u);
    const auto* record = dynamic_cast<const NSDictionary*>(flights->objectAtIndex(0).get());
    EXPECT_EQ(textOf(V::stringIn(record, "aircraft_callsign").get()), "F-GABC");
    const auto* times = dynamic_cast<const NSDictionary*>(V::objectIn(record, "times").get());
    EXPECT_DOUBLE_EQ(V::doubleIn(times, "blockOnDate"), kTen + 4200);
    EXPECT_EQ(V::integerIn(times, "landingCount"), 2);

    // Only a block-off time: nothing to store.
    launch.controller->resetTimeAndEvents();
    launch.timeLog->setBlockOffDate(at(kTen));
    launch.controller->saveFlightIfNeeded();
    EXPECT_EQ(logbook->allFlights()->count(), 1u);
}

TEST_F(FlightControllerTest, TheFirstBlockOffTimeOfTheCurrentFlightStartsTracking)
{
    struct Tracking {
        std::vector<std::string> calls;
        bool signedIn = false;
    };
    auto tracking = std::make_shared<Tracking>();
    // The tracked aircraft is the default aircraft, its model as an ATC type.
    TemporaryDevice::writeFile(device.root() + "/aircraft/F-GABC/profileGeneral.json",
                               R"({"general": {"callsign": "F-GABC", "manufacturer": "Robin", "model": " dr40."}})");
    Aircraft::setAircraftListPath(NSString::stringWithUTF8String((device.root() + "/aircraft").c_str()));
    Aircraft::setDefaultAircraft(NSString::stringWithUTF8String("F-GABC").get());
    struct NoAircraftAfterwards {
        ~NoAircraftAfterwards()
        {
            Aircraft::setDefaultAircraft(nullptr);
            Aircraft::setAircraftListPath(nullptr);
        }
    } noAircraftAfterwards;
    TimeLogServices services;
    services.setTrackedAircraft = [tracking](const std::string& id, const std::string& maker, const std::string& model,
                                             const std::string& type) {
        tracking->calls.push_back("aircraft " + id + " " + maker + " " + model + " " + type);
    };
    services.startTrackedFlight = [tracking](const std::string& flightID) {
        tracking->calls.push_back("start " + flightID);
        return tracking->signedIn;
    };
    services.closeTrackedFlight = [tracking] { tracking->calls.push_back("close"); };
    services.isTrackingEnabled = [] { return true; };

    // A logbook editor has no flight controller: no tracking, no alert.
    auto editor = TimeController::createTimerController();
    editor->setServices(services);
    editor->setBlockOffDate(at(kTen));
    EXPECT_TRUE(tracking->calls.empty());
    EXPECT_EQ(alerts(), 0u);

    Launch launch(logbook.get());
    launch.timeLog->setServices(services);
    launch.timeLog->setBlockOffDate(at(kTen));
    EXPECT_EQ(tracking->calls,
              (std::vector<std::string>{"aircraft F-GABC Robin DR40 ACFT", "start 2026-03-01 10:00:00 +0000"}));
    ASSERT_EQ(alerts(), 1u) << "enabled but not signed in";
    EXPECT_EQ(textOf(AlertPresenter::sharedPresenter()->shownAlerts()[0]->title()), "Tracking service error");
    launch.timeLog->setBlockOffDate(at(kTen + 60));
    EXPECT_EQ(tracking->calls.size(), 2u) << "only the first block-off time starts the flight";

    // A reset closes it; a restored block-off time starts the next one as an entry would.
    tracking->calls.clear();
    tracking->signedIn = true;
    Ref<NSMutableDictionary> state = launch.controller->persistentState();
    launch.timeLog->resetTimeAndEvents();
    EXPECT_EQ(tracking->calls.front(), "close");
    launch.controller->setPersistentState(state.get());
    EXPECT_EQ(tracking->calls.back(), "start 2026-03-01 10:00:00 +0000");
    EXPECT_EQ(alerts(), 1u) << "signed in: no alert";
}

TEST_F(FlightControllerTest, TheTimeLogsActionSheetResetsOrStoresTheFlight)
{
    Launch launch(logbook.get());
    launch.timeLog->view();
    launch.timeLog->setBlockOffDate(at(kTen));
    launch.timeLog->setBlockOnDate(at(kTen + 3600));

    launch.timeLog->displayCurrentFlightMessage();
    std::vector<Ref<UIActionSheet>> sheets = AlertPresenter::sharedPresenter()->shownActionSheets();
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(textOf(sheets[0]->title()), "Choose an action :");
    launch.timeLog->actionSheet_clickedButtonAtIndex(sheets[0].get(), sheets[0]->cancelButtonIndex());
    EXPECT_TRUE(launch.timeLog->blockOffDate()) << "cancel changes nothing";

    launch.timeLog->actionSheet_clickedButtonAtIndex(sheets[0].get(), sheets[0]->destructiveButtonIndex());
    EXPECT_FALSE(launch.timeLog->blockOffDate());
    EXPECT_EQ(storedFlights(), 0u) << "a reset stores nothing";

    launch.timeLog->setBlockOffDate(at(kTen));
    launch.timeLog->setBlockOnDate(at(kTen + 3600));
    const long save = 3 - sheets[0]->destructiveButtonIndex() - sheets[0]->cancelButtonIndex();
    launch.timeLog->actionSheet_clickedButtonAtIndex(sheets[0].get(), save);
    EXPECT_EQ(storedFlights(), 1u);
    EXPECT_FALSE(launch.timeLog->blockOnDate());
    // Off the screen: a later test's answer must not reach this test's time log.
    sheets[0]->dismissWithClickedButtonIndex(sheets[0]->cancelButtonIndex(), false);
}

}  // namespace
