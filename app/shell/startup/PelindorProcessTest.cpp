// The `pelindor` program run as a user would: interrupted in the middle of a
// flight, it saves the flight through the normal termination, and the next
// start carries on with it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/navplan/FlightController.h"
#include "app/navplan/GPSEventsTestSupport.h"
#include "app/navplan/LogsController.h"
#include "app/navplan/TimeController.h"
#include "app/shell/startup/PelindorProgramTestSupport.h"
#include "app/shell/startup/PilotDefaultsTestSupport.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/testing/BuildFolders.h"
#include "platform/testing/NSStringText.h"
#include "platform/testing/ShellCommand.h"

namespace {

// 2026-03-01 10:00:00 UTC.
constexpr double kTen = 1772359200;

// Runs the program, calls `whileRunning` once it runs, then sends it the signal.
int runUntilSignalled(const std::vector<std::string>& arguments, int signal, std::string* output,
                      const std::function<void()>& whileRunning = {})
{
    return runPelindor(arguments, output, [&](pid_t child) {
        if (whileRunning)
            whileRunning();
        ::kill(child, signal);
    });
}

TEST(PelindorProcessTest, AnInterruptedFlightIsSavedAndTheNextStartCarriesOn)
{
    TemporaryDevice device;
    std::string flightID;
    {
        // The flight the device was in when the program last stopped.
        Ref<LogsController> logbook = makeRef<LogsController>();
        Ref<TimeController> timeLog = TimeController::createTimerController();
        auto controller = makeRef<FlightController>(timeLog.get(),
                                                    makeRef<GPSEventsController>(std::make_shared<FakeInputs>()),
                                                    logbook.get());
        timeLog->setBlockOffDate(NSDate::dateWithTimeIntervalSince1970(kTen - 900));
        timeLog->setTakeOffDate(NSDate::dateWithTimeIntervalSince1970(kTen - 600));
        ASSERT_TRUE(controller->flightInProgress());
        ASSERT_TRUE(controller->writePersistentState());
        flightID = textOf(controller->flightID().get());
        timeLog->setFlightController(nullptr);
    }
    const std::string state = FlightController::persistentStatePath()->text();
    const std::vector<std::string> arguments = {PELINDOR_EXECUTABLE, "--home", device.home(), "--online", "off",
                                                "--device", "phone", "--network", "none"};
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        std::string output;
        ASSERT_EQ(runUntilSignalled(arguments, signal, &output), 0) << output;
        ASSERT_TRUE(std::filesystem::exists(state)) << output;
        // Another program reads the state: the same flight, still without a landing.
        const std::string read = ShellCommand::outputOf(
            "python3 -c 'import plistlib,sys; d=plistlib.load(open(sys.argv[1],\"rb\")); "
            "t=d[\"timesstate\"]; print(d[\"flightID\"], sorted(t.keys()))' '" + state + "' 2>&1");
        EXPECT_NE(read.find(flightID), std::string::npos) << read;
        EXPECT_NE(read.find("takeOffDate"), std::string::npos) << read;
        EXPECT_EQ(read.find("landingDate"), std::string::npos) << read;
        if (std::system("command -v plistutil >/dev/null 2>&1") == 0) {
            const std::string xml = ShellCommand::outputOf("plistutil -i '" + state + "' -f xml 2>&1");
            EXPECT_NE(xml.find("<key>flightID</key>"), std::string::npos) << xml;
        }
    }
}

// A number of a dictionary under `key` of the defaults file as it is now, or
// NaN.
double savedNumber(const std::string& module, const std::string& key)
{
    Ref<NSUserDefaults> saved = NSUserDefaults::defaultsWithFile(NSUserDefaults::standardUserDefaults()->filePath());
    auto* settings = dynamic_cast<NSDictionary*>(saved->objectForKey(nsString(module).get()).get());
    auto* number = settings ? dynamic_cast<NSNumber*>(settings->objectForKey(nsString(key).get()).get()) : nullptr;
    return number ? number->doubleValue() : std::nan("");
}

std::string savedTarget()
{
    Ref<NSUserDefaults> saved = NSUserDefaults::defaultsWithFile(NSUserDefaults::standardUserDefaults()->filePath());
    auto* settings = dynamic_cast<NSDictionary*>(saved->objectForKey(nsString("Map").get()).get());
    auto* target = settings ? dynamic_cast<NSDictionary*>(settings->objectForKey(nsString("selectedWaypoint").get()).get())
                            : nullptr;
    auto* identifier = target ? dynamic_cast<NSString*>(target->objectForKey(nsString("waypoint_id").get()).get())
                              : nullptr;
    return identifier ? identifier->text() : std::string();
}

Ref<NSNumber> number(double value)
{
    return NSNumber::numberWithDouble(value);
}

std::string pictureName(int index)
{
    char name[32];
    std::snprintf(name, sizeof name, "main-%04d.png", index);
    return name;
}

// Waits (bounded) for the first picture the program takes of its screen
// after it said it runs, and gives its path, or "" when none came. The
// pictures are written one after another, so that one is whole once the
// next exists.
std::string firstPictureAfterStart(const std::filesystem::path& folder)
{
    int taken = 0;
    while (std::filesystem::exists(folder / pictureName(taken)))
        ++taken;
    for (int wait = 0; wait < 600; ++wait) {
        if (std::filesystem::exists(folder / pictureName(taken + 1)))
            return (folder / pictureName(taken)).string();
        ::usleep(50 * 1000);
    }
    return {};
}

TEST(PelindorProcessTest, TheMapAndTheInstrumentsComeBackAsTheyWereLeft)
{
    TemporaryDevice device;
    {
        // As the pilot left them: zoomed in beyond the scale the map keeps,
        // track up, a target chosen away from home, the VOR's ring turned.
        Ref<NSMutableDictionary> target = NSMutableDictionary::dictionaryWithCapacity(4);
        target->setObject(nsString("LSZB"), nsString("waypoint_id"));
        target->setObject(nsString("Bern"), nsString("waypoint_name"));
        target->setObject(number(46.9141), nsString("waypoint_latitude"));
        target->setObject(number(7.4971), nsString("waypoint_longitude"));
        Ref<NSMutableDictionary> map = NSMutableDictionary::dictionaryWithCapacity(8);
        map->setObject(number(5000), nsString("currentScale"));
        map->setObject(NSNumber::numberWithBool(true), nsString("rotable"));
        map->setObject(target, nsString("selectedWaypoint"));
        map->setObject(number(46.9141), nsString("referenceLat"));
        map->setObject(number(7.4971), nsString("referenceLon"));
        map->setObject(number(46.5), nsString("originLat"));
        map->setObject(number(7.25), nsString("originLon"));
        Ref<NSMutableDictionary> vor = NSMutableDictionary::dictionaryWithCapacity(1);
        vor->setObject(number(123), nsString("ringAngle"));
        Ref<NSUserDefaults> defaults = NSUserDefaults::standardUserDefaults();
        defaults->setObject(map, nsString("Map"));
        defaults->setObject(vor, nsString("VOR"));
        defaults->setObject(NSNumber::numberWithBool(true), nsString("disableDisclaimer"));
        ASSERT_TRUE(defaults->synchronize());
    }
    const std::filesystem::path pictures = std::filesystem::path(device.home()) / "pictures";
    std::filesystem::create_directories(pictures);
    // Two starts, each ended as a pilot's would be: what the first brought
    // back and saved, the second brings back again, and its screen is kept.
    for (const bool second : {false, true}) {
        SCOPED_TRACE(second ? "second start" : "first start");
        std::vector<std::string> arguments = {PELINDOR_EXECUTABLE, "--home", device.home(), "--online", "off",
                                              "--device", "tablet", "--network", "none"};
        if (second)
            arguments.insert(arguments.end(), {"--snapshots", pictures.string(), "--snapshot-interval", "0.25"});
        std::string output;
        std::string picture;
        ASSERT_EQ(runUntilSignalled(arguments, SIGTERM, &output,
                                    [&] {
                                        if (second)
                                            picture = firstPictureAfterStart(pictures);
                                    }),
                  0)
            << output;
        if (second) {
            ASSERT_FALSE(picture.empty()) << "no picture of the screen after the restart\n" << output;
            std::filesystem::copy_file(picture, BuildFolders::snapshots() + "/shell-restart-restored-map-tablet.png",
                                       std::filesystem::copy_options::overwrite_existing);
        }
        // The scale went through the map (which keeps it within its bounds)
        // and back into the file: restored, then saved.
        EXPECT_FLOAT_EQ(savedNumber("Map", "currentScale"), 1125);
        EXPECT_EQ(savedNumber("Map", "rotable"), 1);
        EXPECT_EQ(savedTarget(), "LSZB");
        EXPECT_DOUBLE_EQ(savedNumber("Map", "referenceLat"), 46.9141);
        EXPECT_DOUBLE_EQ(savedNumber("Map", "referenceLon"), 7.4971);
        EXPECT_DOUBLE_EQ(savedNumber("Map", "originLat"), 46.5);
        EXPECT_DOUBLE_EQ(savedNumber("Map", "originLon"), 7.25);
        EXPECT_DOUBLE_EQ(savedNumber("VOR", "ringAngle"), 123);
        // Written by the instrument's own save, which the seed lacked.
        EXPECT_FALSE(std::isnan(savedNumber("VOR", "original_latitude")));
    }
}

// A port nothing listens on now.
int freePort()
{
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);
    return ntohs(address.sin_port);
}

bool accepts(int port)
{
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(client);
    return connected;
}

TEST(PelindorProcessTest, TheConnectivityMonitorRunsFromTheProgramsStart)
{
    TemporaryDevice device;
    std::string output;
    // Its first report comes half a second after load, well inside the run.
    ASSERT_EQ(runPelindor({PELINDOR_EXECUTABLE, "--home", device.home(), "--online", "off", "--device", "phone",
                           "--network", "wifi", "--run-time", "4"},
                          &output, {}, PelindorErrors::captured),
              0)
        << output;
    EXPECT_NE(output.find("Internet is available\nBroadband is available\n"), std::string::npos) << output;
}

TEST(PelindorProcessTest, DesktopSyncListensOnlyWhenTurnedOn)
{
    TemporaryDevice device;
    const int port = freePort();
    const struct {
        const char* name;
        std::vector<std::string> more;
        bool listens;
    } cases[] = {
        {"sync off by default", {}, false},
        {"on loopback by option", {"--sync-loopback"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = {PELINDOR_EXECUTABLE, "--home", device.home(), "--online", "off",
                                              "--device", "phone", "--sync-port", std::to_string(port)};
        arguments.insert(arguments.end(), c.more.begin(), c.more.end());
        std::string output;
        bool listened = !c.listens;
        ASSERT_EQ(runUntilSignalled(arguments, SIGTERM, &output, [&] { listened = accepts(port); }), 0) << output;
        EXPECT_EQ(listened, c.listens);
    }
}

TEST(PelindorProcessTest, TheDemoPilotLogsTheFlightFlownAndEndsTheProgram)
{
    TemporaryDevice device;
    // A short flight, one fix a second played ten times as fast: parked,
    // taxi, airborne, landing roll, parked again, eastwards from the built-in
    // waypoints' home field, the nearest aerodrome the pilot's nearby button
    // finds once airborne. Each phase lasts seconds: the application is up
    // before it moves, and the sensor hub, which publishes a position about
    // every second, shows each phase even on a loaded machine.
    const struct {
        int seconds;
        double speed, altitude;
    } legs[] = {{50, 0, 10}, {50, 5, 10}, {50, 30, 60}, {50, 8, 10}, {50, 0, 10}};
    std::string track = "time,latitude,longitude,altitude,speed,course,horizontalAccuracy,verticalAccuracy\n";
    constexpr double kHomeLatitude = 43.6532, kMetresPerDegreeEast = 111195 * 0.7236;  // cos 43.65°
    double time = kTen, longitude = 7.2060;
    for (const auto& leg : legs)
        for (int i = 0; i < leg.seconds; ++i, ++time, longitude += leg.speed / kMetresPerDegreeEast)
            track += std::to_string(time) + "," + std::to_string(kHomeLatitude) + "," + std::to_string(longitude) +
                     "," + std::to_string(leg.altitude) + "," + std::to_string(leg.speed) + ",90,4.5,6.75\n";
    const std::string csv = device.root() + "/flight.csv", pictures = device.root() + "/pictures";
    TemporaryDevice::writeFile(csv, track);
    std::filesystem::create_directories(pictures);
    ASSERT_TRUE(settleStartScreens());
    std::string output;
    // The run time only bounds a pilot that never finishes.
    const int status = runPelindor({PELINDOR_EXECUTABLE, "--home", device.home(), "--online", "off", "--network",
                                   "none", "--location", "csv:" + csv, "--time-factor", "10", "--snapshots",
                                   pictures, "--snapshot-interval", "1000", "--run-time", "120", "--demo-pilot"},
                                  &output);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("pelindor: flight logged\n"), std::string::npos) << output;
    for (const char* name : {"1-block-off", "2-take-off", "6-nearby-target", "7-aerodrome-card", "8-selector-nearby",
                             "3-landing", "4-block-on", "5-logbook", "9-logbook-root"})
        EXPECT_TRUE(std::filesystem::is_regular_file(pictures + "/pilot-" + name + ".png")) << name;
    Ref<LogsController> logbook = makeRef<LogsController>();
    logbook->openDB();
    EXPECT_EQ(logbook->allFlights()->count(), 1u);
    EXPECT_FALSE(std::filesystem::exists(FlightController::persistentStatePath()->text())) << "no flight in progress";
}

}  // namespace
