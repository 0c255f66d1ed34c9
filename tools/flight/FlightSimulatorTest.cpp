#include "tools/flight/FlightSimulator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/sensors/FlightRecorder.h"
#include "platform/location/CSVTrackReader.h"
#include "platform/location/NMEASentenceReader.h"
#include "platform/motion/MotionScript.h"
#include "platform/testing/CapturingDiagnostics.h"
#include "platform/testing/TemporaryFolder.h"
#include "tools/flight/FlightFileWriter.h"

namespace {

constexpr double kStart = 1781341200;  // 2026-06-13 09:00:00 UTC
constexpr double kDegree = M_PI / 180;

// The flight events, in the order a flight crosses them.
enum Event { moving, takeOff, cruise, approach, landing, stop, eventCount };
const char* const kEventNames[] = {"moving", "take-off", "cruise", "approach", "landing", "stop"};

double metresBetween(double lat1, double lon1, double lat2, double lon2)
{
    const double a = std::pow(std::sin((lat2 - lat1) * kDegree / 2), 2) +
                     std::cos(lat1 * kDegree) * std::cos(lat2 * kDegree) *
                         std::pow(std::sin((lon2 - lon1) * kDegree / 2), 2);
    return 2 * 6372797.560856 * std::asin(std::sqrt(a));
}

// Where each event first happens, by the rules of the flight event
// detector: a fix counts with a horizontal accuracy in [0, 100] m; the
// altitude events need a vertical one in [0, 72). Moving at a whole 1 m/s or
// more; take-off at 15.43 m/s; cruise 305 m over the first altitude; the
// approach after more than 3000 m flown, within 4630 m of the aerodrome and
// less than 150 m over it; landing below 12.86 m/s after a take-off; stopped
// below 1 m/s after the landing. -1 for an event never reached.
std::vector<long> eventsOf(const LocationTrack& track, const Aerodrome& field)
{
    std::vector<long> at(eventCount, -1);
    double startAltitude = NAN, flown = 0;
    const CLLocation* last = nullptr;
    for (std::size_t i = 0; i < track.fixes.size(); ++i) {
        const CLLocation* fix = track.fixes[i].get();
        if (fix->horizontalAccuracy() < 0 || fix->horizontalAccuracy() > 100)
            continue;
        const double lat = fix->coordinate().latitude, lon = fix->coordinate().longitude;
        const bool airborne = at[takeOff] >= 0 && at[landing] < 0;
        if (airborne && last)
            flown += metresBetween(last->coordinate().latitude, last->coordinate().longitude, lat, lon);
        last = fix;
        auto reach = [&at, i](Event event) {
            if (at[event] < 0)
                at[event] = long(i);
        };
        if (fix->verticalAccuracy() >= 0 && fix->verticalAccuracy() < 72) {
            if (std::isnan(startAltitude))
                startAltitude = fix->altitude();
            else if (airborne && fix->altitude() >= startAltitude + 305)
                reach(cruise);
            if (airborne && flown > 3000 && metresBetween(lat, lon, field.latitude, field.longitude) < 4630 &&
                fix->altitude() - field.elevation < 150)
                reach(approach);
        }
        const double speed = fix->speed();
        if (std::floor(speed) > 0)
            reach(moving);
        else if (at[landing] >= 0)
            reach(stop);
        if (at[takeOff] < 0 && speed >= 15.43)
            reach(takeOff);
        else if (airborne && speed < 12.86)
            reach(landing);
    }
    return at;
}

struct Written {
    FlightPlan plan;
    std::vector<FlightSample> fixes;
    std::string csv, nmea, motion;
};

class FlightToolTest : public testing::TestWithParam<bool> {
protected:
    static void SetUpTestSuite()
    {
        for (bool synthetic : {false, true}) {
            Written& w = written[synthetic];
            w.plan = synthetic ? FlightPlan::synthetic() : FlightPlan::demo();
            w.fixes = FlightSimulator::fly(w.plan, kStart, 1);
            w.csv = FlightFileWriter::csv(w.fixes);
            w.nmea = FlightFileWriter::nmea(w.fixes);
            w.motion = FlightFileWriter::motion(FlightSimulator::fly(w.plan, kStart, 0.1));
        }
    }
    static void TearDownTestSuite()
    {
        for (Written& w : written) {
            w.fixes.clear();
            w.csv.clear();
            w.nmea.clear();
            w.motion.clear();
        }
    }

    const Written& flight() const { return written[GetParam()]; }

    static Written written[2];
};

Written FlightToolTest::written[2];

TEST_P(FlightToolTest, TheTrackIsALoopOfAboutAnHourAtOneFixASecond)
{
    const auto& fixes = flight().fixes;
    ASSERT_GT(fixes.size(), 2u);
    const double minutes = (fixes.back().time - fixes.front().time) / 60;
    EXPECT_GT(minutes, 60);
    EXPECT_LT(minutes, 70);
    for (std::size_t i = 1; i < fixes.size(); ++i)
        ASSERT_NEAR(fixes[i].time - fixes[i - 1].time, 1, 1e-9) << i;
    const Aerodrome& field = flight().plan.aerodrome;
    // From the apron and back to it.
    EXPECT_LT(metresBetween(fixes.front().latitude, fixes.front().longitude, fixes.back().latitude,
                            fixes.back().longitude),
              50);
    EXPECT_LT(metresBetween(fixes.front().latitude, fixes.front().longitude, field.latitude, field.longitude),
              field.runwayLength + 500);
    EXPECT_EQ(fixes.front().speed, 0);
    EXPECT_EQ(fixes.back().speed, 0);
    if (!GetParam()) {
        // The demo flight stays over the demo region, 7 to 8 E, 43.5 to 44 N.
        for (const FlightSample& s : fixes) {
            ASSERT_TRUE(s.longitude > 7 && s.longitude < 8 && s.latitude > 43.5 && s.latitude < 44)
                << s.latitude << ", " << s.longitude;
        }
    }
}

TEST_P(FlightToolTest, TheCSVTrackCrossesEveryFlightEventInOrder)
{
    const LocationTrack track = CSVTrackReader::readTrack(flight().csv);
    EXPECT_EQ(track.skipped, 0u);
    ASSERT_EQ(track.fixes.size(), flight().fixes.size());
    const std::vector<long> at = eventsOf(track, flight().plan.aerodrome);
    for (int e = 0; e < eventCount; ++e) {
        EXPECT_GE(at[e], 0) << kEventNames[e] << " never reached";
        if (e > 0) {
            EXPECT_GT(at[e], at[e - 1]) << kEventNames[e] << " before " << kEventNames[e - 1];
        }
    }
    for (const Ref<CLLocation>& fix : track.fixes) {
        EXPECT_LT(fix->horizontalAccuracy(), 100);
        EXPECT_LT(fix->verticalAccuracy(), 72);
    }
}

TEST_P(FlightToolTest, TheNMEALogIsChecksummedAndGivesTheSameFixesAndEvents)
{
    const LocationTrack track = NMEASentenceReader::readTrack(flight().nmea);
    EXPECT_EQ(track.skipped, 0u) << (track.problems.empty() ? "" : track.problems.front());
    const LocationTrack csv = CSVTrackReader::readTrack(flight().csv);
    ASSERT_EQ(track.fixes.size(), csv.fixes.size());
    for (std::size_t i = 0; i < track.fixes.size(); i += 60) {
        const CLLocation& a = *track.fixes[i];
        const CLLocation& b = *csv.fixes[i];
        EXPECT_NEAR(a.timestampSeconds(), b.timestampSeconds(), 1e-6) << i;
        EXPECT_NEAR(a.coordinate().latitude, b.coordinate().latitude, 1e-6) << i;
        EXPECT_NEAR(a.coordinate().longitude, b.coordinate().longitude, 1e-6) << i;
        EXPECT_NEAR(a.altitude(), b.altitude(), 0.06) << i;
        EXPECT_NEAR(a.speed(), b.speed(), 0.01) << i;
    }
    const std::vector<long> at = eventsOf(track, flight().plan.aerodrome);
    EXPECT_EQ(at, eventsOf(csv, flight().plan.aerodrome));
    for (int e = 1; e < eventCount; ++e) {
        EXPECT_GT(at[e], at[e - 1]) << kEventNames[e];
    }
}

TEST_P(FlightToolTest, AltitudesStayWellAboveTheTerrain)
{
    const FlightPlan& plan = flight().plan;
    const Aerodrome& field = plan.aerodrome;
    for (const FlightSample& s : flight().fixes) {
        ASSERT_GE(s.altitude, field.elevation - 1e-6) << s.time - kStart;
        ASSERT_GE(s.altitude, plan.terrain(s.longitude, s.latitude)) << "below the ground at " << s.time - kStart;
        // Away from the aerodrome's climb-out and final approach: 300 m clear.
        if (metresBetween(s.latitude, s.longitude, field.latitude, field.longitude) > 10000) {
            ASSERT_GE(s.altitude, plan.terrain(s.longitude, s.latitude) + 300) << s.time - kStart;
        }
    }
    EXPECT_GE(FlightSimulator::cruiseAltitude(plan), field.elevation + 900);
}

TEST_P(FlightToolTest, TheMotionScriptBanksAsTheTrackTurnsAndPitchesAsItClimbs)
{
    const MotionScript script = MotionScript::read(flight().motion);
    EXPECT_EQ(script.skipped, 0u);
    const LocationTrack track = CSVTrackReader::readTrack(flight().csv);
    ASSERT_GT(track.fixes.size(), 3u);
    int turns = 0, climbs = 0;
    for (std::size_t i = 1; i + 1 < track.fixes.size(); ++i) {
        const CLLocation& before = *track.fixes[i - 1];
        const CLLocation& fix = *track.fixes[i];
        const CLLocation& after = *track.fixes[i + 1];
        double change = std::fmod(after.course() - before.course() + 540, 360) - 180;  // over 2 s
        const double rate = change / 2 * kDegree;
        const double v = fix.speed();
        const MotionScript::Sample motion = script.sampleAt(fix.timestampSeconds() - kStart);
        const double climb = (after.altitude() - before.altitude()) / 2;
        if (v < 25)
            continue;  // on the ground or rolling
        // The bank the gyro shows (its pitch and yaw rates), against the turn
        // the track makes: tan φ = v·ω/g.
        if (std::fabs(rate) > 2 * kDegree) {
            const double gyroBank = std::atan(motion.rotationRate.x / -motion.rotationRate.z);
            ++turns;
            EXPECT_NEAR(gyroBank, std::atan(v * rate / 9.80665), 1.5 * kDegree) << i;
            EXPECT_NEAR(motion.acceleration.x, 0, 0.02) << "coordinated, at " << i;
        }
        // The nose rises and falls with the flight path; speeding up
        // presses the device back as well (checked where the speed changes
        // evenly, so that the track's differences show it).
        const bool evenly = std::fabs(after.speed() - 2 * fix.speed() + before.speed()) < 0.02;
        if (std::fabs(rate) < 0.1 * kDegree && std::fabs(climb) > 2 && evenly) {
            ++climbs;
            const double speedingUp = (after.speed() - before.speed()) / 2;
            EXPECT_NEAR(-motion.acceleration.y, climb / v + speedingUp / 9.80665, 0.02) << i;
            EXPECT_NEAR(motion.acceleration.z, -std::cos(std::asin(climb / v)), 0.02) << i;
        }
    }
    EXPECT_GT(turns, 30);
    EXPECT_GT(climbs, 60);
}

TEST_P(FlightToolTest, TheFlightRecorderHoldsEveryFixAsOneFlight)
{
    // Each fix is a transaction of its own, synced to the disk: in memory
    // where the system offers a memory file system, the test stays short.
    const std::filesystem::path memory = "/dev/shm";
    const TemporaryFolder folder("flight-tool",
                                 std::filesystem::is_directory(memory) ? memory : std::filesystem::temp_directory_path());
    const std::string path = folder.file("FlightRecorder.sql");
    ASSERT_TRUE(FlightFileWriter::recording(flight().fixes, path));
    auto recorder = makeRef<FlightRecorder>(NSString::stringWithUTF8String(path.c_str()),
                                            FlightRecorderTimes::withoutFlight());
    const Ref<NSArray> flights = recorder->availableFlights();
    ASSERT_EQ(flights->count(), 1u);
    EXPECT_EQ(flights->objectAtIndex(0)->description(), "2026-06-13 09:00:00 +0000");
    const Ref<NSArray> samples = recorder->flightSamples(NSString::stringWithUTF8String("2026-06-13 09:00:00 +0000").get());
    ASSERT_EQ(samples->count(), flight().fixes.size());
    const auto* last = dynamic_cast<const NSDictionary*>(samples->objectAtIndex(samples->count() - 1).get());
    ASSERT_TRUE(last);
    EXPECT_DOUBLE_EQ(std::stod(last->objectForKey(NSString::stringWithUTF8String("timestamp").get())->description()),
                     flight().fixes.back().time);
    CapturingDiagnostics diagnostics;
    EXPECT_FALSE(FlightFileWriter::recording(flight().fixes, folder.file("missing/FlightRecorder.sql")));
    ASSERT_FALSE(diagnostics.records().empty());
    EXPECT_NE(diagnostics.records().front().message.find("Unable to open db"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(DemoAndSynthetic, FlightToolTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "Synthetic" : "Demo";
                         });

}  // namespace
