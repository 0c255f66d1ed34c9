// The demo's pilot on the real tablet main screen, over a flight whose
// position updates the test makes: the times it enters through the time
// popover, the flight it leaves in the logbook, and the step it names when
// the screen keeps it from acting.
#include "app/shell/startup/DemoPilot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/navplan/FlightController.h"
#include "app/navplan/FlightLogValues.h"
#include "app/navplan/GPSEventsTestSupport.h"
#include "app/navplan/LogsController.h"
#include "app/navplan/TimeController.h"
#include "app/shell/root/MainView.h"
#include "app/shell/root/MainViewController.h"
#include "app/shell/startup/PelindorEnvironment.h"
#include "app/testing/ScreenHarness.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/foundation/PlatformClock.h"
#include "platform/testing/BuildFolders.h"
#include "platform/testing/KeptManualClock.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIPopoverController.h"

namespace {

using V = FlightLogValues;

constexpr double kLook = 15;  // seconds between the pilot's looks

// The phases of a flight as the position updates show them: the speed (m/s) flown.
struct Phase {
    const char* name;
    double speed;
};
const std::vector<Phase> kFlight = {{"taxi", 5}, {"take-off", 30}, {"landing roll", 10}, {"parked", 0}};

class DemoPilotTest : public ::testing::Test {
protected:
    DemoPilotTest()
    {
        PlatformClock::setCurrent(&clock);
        PelindorEnvironment::setupStorageLayout();
        logbook->initializeDB();
        // The main screen's view with its toolbar, without the appearance
        // that lays out the map: the map would bring up the process's sensor
        // hub, whose thread would go on waiting on the clocks of the tests
        // that follow after they are gone.
        window->addSubview(Ref<UIView>(screen->view()));
        screen->setupToolbar();
    }
    ~DemoPilotTest() override
    {
        pilot.reset();
        removeObstacles();
        // A question left open would take the next test's answer.
        for (const Ref<UIActionSheet>& sheet : AlertPresenter::sharedPresenter()->shownActionSheets())
            if (sheet->isVisible())
                sheet->tapButtonAtIndex(sheet->cancelButtonIndex());
        screen->dismissAllPopovers();
        screen->view()->removeFromSuperview();
        flight->resetTimeAndEvents();
        flight = nullptr;
        PlatformClock::setCurrent(nullptr);
    }

    // Pictures only where asked: each test's flight has its own times.
    void startPilot(const std::string& pictures = "")
    {
        if (!pictures.empty()) {
            std::filesystem::remove_all(pictures);
            std::filesystem::create_directories(pictures);
        }
        pilot = std::make_unique<DemoPilot>(screen, flight.get(), logbook.get(), pictures,
                                            [this](const std::string& failure) { endings.push_back(failure); });
        pilot->start(kLook);
    }
    // A position update at the speed, as the sensors hub posts it.
    void fly(double speed)
    {
        inputs->speedValue = speed;
        flight->eventsController()->didUpdateGPSInfo();
    }
    // Time passes up to the pilot's next look; the main run loop does what is due.
    void look()
    {
        clock.advance(kLook);
        while (NSRunLoop::mainRunLoop()->runOnce()) {
        }
    }
    void lookUntilDone()
    {
        for (int i = 0; i < 40 && pilot->step() != DemoPilot::Step::done; ++i)
            look();
    }
    std::vector<double> loggedTimes() const
    {
        std::vector<double> times;
        const Ref<NSArray> flights = logbook->allFlights();
        for (std::size_t i = 0; i < flights->count(); ++i) {
            const auto* record = dynamic_cast<const NSDictionary*>(flights->objectAtIndex(i).get());
            const Ref<NSObject> state = V::objectIn(record, "times");
            const auto* timesOf = dynamic_cast<const NSDictionary*>(state.get());
            for (const char* key : {"blockOffDate", "takeOffDate", "landingDate", "blockOnDate"})
                times.push_back(V::doubleIn(timesOf, key));
        }
        return times;
    }
    TimeController* timeLog() const { return flight->timeController(); }
    void removeObstacles()
    {
        if (cover)
            cover->removeFromSuperview();
        cover = nullptr;
        if (alert)
            alert->tapButtonAtIndex(0);
        alert = nullptr;
    }

    ScreenHarness harness {UIDeviceProfile::tablet()};
    ManualClock& clock = keptManualClock();
    std::shared_ptr<FakeInputs> inputs = std::make_shared<FakeInputs>();
    Ref<LogsController> logbook = makeRef<LogsController>();
    Ref<FlightController> flight = makeRef<FlightController>(TimeController::currentFlightSharedTimerController(),
                                                             makeRef<GPSEventsController>(inputs), logbook.get());
    MainViewController* const screen = MainViewController::sharedMainViewController();
    MainView* const window = harness.useWindow<MainView>();  // the tablet's screen
    const std::string snapshots = BuildFolders::snapshots() + "/pilot";
    std::unique_ptr<DemoPilot> pilot;
    std::vector<std::string> endings;
    Ref<UIView> cover;
    Ref<UIAlertView> alert;
};

TEST_F(DemoPilotTest, EntersEachTimeAsTheFlightReachesItAndEndsWithTheFlightInTheLogbook)
{
    startPilot(snapshots);
    std::vector<double> entered;
    const DemoPilot::Step steps[] = {DemoPilot::Step::blockOff, DemoPilot::Step::takeOff, DemoPilot::Step::landing,
                                     DemoPilot::Step::blockOn};
    for (std::size_t i = 0; i < kFlight.size(); ++i) {
        SCOPED_TRACE(kFlight[i].name);
        for (int k = 0; k < 8; ++k)  // two minutes of looks at the unchanged flight
            look();
        EXPECT_EQ(pilot->step(), steps[i]) << "nothing new to enter";
        const auto row = static_cast<TimeController::TimeRow>(i);
        EXPECT_FALSE(timeLog()->dateOfRow(row)) << "not entered before the flight reached it";
        fly(kFlight[i].speed);
        if (i + 1 == kFlight.size())
            break;  // block on and the logbook's question follow at once
        look();
        ASSERT_TRUE(endings.empty()) << endings.front();
        EXPECT_EQ(pilot->step(), steps[i + 1]);
        EXPECT_TRUE(UIPopoverController::visiblePopovers().empty()) << "closed after each time";
        ASSERT_TRUE(timeLog()->dateOfRow(row));
        entered.push_back(timeLog()->dateOfRow(row)->timeIntervalSince1970());
    }
    lookUntilDone();
    ASSERT_EQ(endings, std::vector<std::string>{""});
    const std::vector<double> logged = loggedTimes();
    ASSERT_EQ(logged.size(), 4u) << "one flight";
    for (std::size_t i = 0; i < entered.size(); ++i)
        EXPECT_NEAR(logged[i], entered[i], 1e-3) << "the time entered is the time logged";
    for (std::size_t i = 1; i < logged.size(); ++i)
        EXPECT_LT(logged[i - 1], logged[i]) << "block off, take-off, landing, block on";
    EXPECT_FALSE(timeLog()->blockOffDate()) << "the time log starts a new flight";
    EXPECT_TRUE(UIPopoverController::visiblePopovers().empty());
    for (const char* name : {"1-block-off", "2-take-off", "3-landing", "4-block-on", "5-logbook", "9-logbook-root"})
        EXPECT_TRUE(std::filesystem::is_regular_file(snapshots + "/pilot-" + name + ".png")) << name;
}

TEST_F(DemoPilotTest, APilotWhoLooksLateStillEntersTheTimesInOrder)
{
    startPilot();
    // The whole flight between two looks: take-off and stop are long past.
    for (const Phase& phase : kFlight)
        fly(phase.speed);
    ASSERT_TRUE(flight->eventsController()->didStopNotified());
    lookUntilDone();
    ASSERT_EQ(endings, std::vector<std::string>{""});
    const std::vector<double> times = loggedTimes();
    ASSERT_EQ(times.size(), 4u);
    for (std::size_t i = 1; i < times.size(); ++i)
        EXPECT_LT(times[i - 1], times[i]) << "one look per step, each later than the one before";
}

TEST_F(DemoPilotTest, AStepTheScreenPreventsIsNamedAndEndsTheRun)
{
    struct Case {
        const char* name;
        std::size_t phasesFlown;
        std::function<void()> obstruct;
        const char* failure;
    };
    const Case cases[] = {
        {"a view over the toolbar", 1,
         [this] {
             cover = makeRef<UIView>(CGRectMake(0, 0, 1024, 100));
             window->addSubview(cover);
         },
         "step \"block off\": the time button is not on screen or is covered"},
        {"an alert before the logbook's question", kFlight.size(),
         [this] {
             alert = makeRef<UIAlertView>(nsString("Low battery"), nsString("10% left"), nullptr, nsString("OK"),
                                          std::vector<Ref<NSString>>{});
             alert->show();
         },
         "step \"block on\": the alert \"Low battery\" is in the way"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        flight->resetTimeAndEvents();
        endings.clear();
        startPilot();
        for (std::size_t i = 0; i + 1 < c.phasesFlown; ++i) {
            fly(kFlight[i].speed);
            look();
        }
        c.obstruct();
        fly(kFlight[c.phasesFlown - 1].speed);
        lookUntilDone();
        EXPECT_EQ(endings, std::vector<std::string>{c.failure});
        EXPECT_EQ(pilot->step(), DemoPilot::Step::done);
        look();
        EXPECT_EQ(endings.size(), 1u) << "reported once; the pilot does nothing more";
        EXPECT_EQ(logbook->allFlights()->count(), 0u) << "nothing stored";
        EXPECT_TRUE(AlertPresenter::sharedPresenter()->shownActionSheets().empty()) << "no question left open";
        screen->dismissAllPopovers();
        removeObstacles();
    }
}

}  // namespace
