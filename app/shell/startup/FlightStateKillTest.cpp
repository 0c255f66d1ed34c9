// The `pelindor` program killed outright (SIGKILL: no termination runs) in
// the middle of a flight: the flight state on disk is whole and holds every
// time of the log, and the track as written during the flight.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "app/navplan/FlightController.h"
#include "app/navplan/FlightLogValues.h"
#include "app/shell/startup/PelindorProgramTestSupport.h"
#include "app/shell/startup/PilotDefaultsTestSupport.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/posix/FileDescriptor.h"

namespace {

using V = FlightLogValues;

// 2026-03-01 10:00:00 UTC.
constexpr double kTen = 1772359200;

struct SavedFlight {
    double blockOff = 0, takeOff = 0, landing = 0, flown = -1;
};

// The flight state on disk; flown -1 when there is none.
SavedFlight savedFlight(const std::string& path)
{
    const Ref<NSMutableDictionary> state = FlightController::readPersistentState(nsString(path).get());
    SavedFlight saved;
    const auto* times = dynamic_cast<const NSDictionary*>(V::objectIn(state.get(), "timesstate").get());
    const auto* events = dynamic_cast<const NSDictionary*>(V::objectIn(state.get(), "eventsstate").get());
    if (!times || !events)
        return saved;
    saved.blockOff = V::doubleIn(times, "blockOffDate");
    saved.takeOff = V::doubleIn(times, "takeOffDate");
    saved.landing = V::doubleIn(times, "landingDate");
    saved.flown = V::doubleIn(events, "flownDistance");
    return saved;
}

TEST(FlightStateKillTest, AProgramKilledInTheAirKeepsItsTimesAndTheTrackItHadWritten)
{
    TemporaryDevice device;
    // Parked, taxi, then a long straight climb eastwards, played ten times as
    // fast, from the built-in waypoints' home field, which the pilot makes
    // the target once airborne.
    const struct {
        int seconds;
        double speed, altitude;
    } legs[] = {{30, 0, 10}, {30, 5, 10}, {900, 30, 300}};
    std::string track = "time,latitude,longitude,altitude,speed,course,horizontalAccuracy,verticalAccuracy\n";
    double time = kTen, longitude = 7.2060;
    for (const auto& leg : legs)
        for (int i = 0; i < leg.seconds; ++i, ++time) {
            longitude += leg.speed / 80460;  // metres to degrees of longitude at 43.65 N
            track += std::to_string(time) + ",43.6532," + std::to_string(longitude) + "," +
                     std::to_string(leg.altitude) + "," + std::to_string(leg.speed) + ",90,4.5,6.75\n";
        }
    const std::string csv = device.root() + "/flight.csv";
    TemporaryDevice::writeFile(csv, track);
    const std::string state = FlightController::persistentStatePath()->text();
    const std::string folder = std::filesystem::path(state).parent_path().string();
    std::filesystem::create_directories(folder);
    // Each write of the state is a rename into its folder.
    const FileDescriptor watch(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
    ASSERT_TRUE(watch.isValid());
    ASSERT_GE(::inotify_add_watch(watch.get(), folder.c_str(), IN_MOVED_TO), 0);

    ASSERT_TRUE(settleStartScreens());

    SavedFlight seen;
    bool killed = false;
    std::string output;
    (void)runPelindor({PELINDOR_EXECUTABLE, "--home", device.home(), "--online", "off", "--network", "none",
                       "--location", "csv:" + csv, "--time-factor", "10", "--run-time", "120", "--demo-pilot"},
                      &output, [&](pid_t child) {
                          // In the air with a distance flown: only a write of the track (the take-off
                          // time was written before any distance) put it there. Then kill at once.
                          const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
                          while (!killed && std::chrono::steady_clock::now() < deadline) {
                              pollfd ready {watch.get(), POLLIN, 0};
                              if (::poll(&ready, 1, 1000) <= 0)
                                  continue;
                              char events[4096];
                              while (::read(watch.get(), events, sizeof events) > 0) {
                              }
                              seen = savedFlight(state);
                              killed = seen.takeOff > 0 && seen.landing == 0 && seen.flown > 0;
                          }
                          ::kill(child, SIGKILL);
                      });
    ASSERT_TRUE(killed) << "the track was never written in the air\n" << output;

    const SavedFlight after = savedFlight(state);
    ASSERT_GE(after.flown, seen.flown) << "whole, and no older than the last write seen";
    EXPECT_DOUBLE_EQ(after.blockOff, seen.blockOff);
    EXPECT_GT(after.blockOff, 0);
    EXPECT_DOUBLE_EQ(after.takeOff, seen.takeOff);
}

}  // namespace
