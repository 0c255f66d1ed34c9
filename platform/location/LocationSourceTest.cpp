/*
 * Tests the text form of a source and the playing of whole files through a CLLocationManager. The
 * parse test needs no clock or run loop. The playback tests share a fixture that installs a manual
 * clock, makes a source current, starts the manager and runs the main loop, after which the
 * recording delegate is inspected. Clock and source are process-wide, so the fixture's destructor
 * puts both back for the tests that follow.
 */
#include "platform/location/LocationSource.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/foundation/ManualClock.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/location/GPXTrackReader.h"
#include "platform/location/LocationTestSupport.h"
#include "platform/testing/CapturingDiagnostics.h"
#include "platform/testing/TemporaryFolder.h"

namespace {

TEST(LocationSourceTest, TheEnvironmentTextNamesAFileOrAStream)
{
    struct Case {
        const char* text;
        bool reads;
        LocationSource::Kind kind;
        const char* path;
    };
    // The refused cases cover a missing port, ports just outside 1 to 65535, an empty host, an
    // empty path, an unknown scheme and no scheme at all. "/a:b.csv" and "::1" check that colons
    // inside a path or host survive.
    const Case cases[] = {
        {"nmea:/logs/flight.nmea", true, LocationSource::Kind::nmeaLog, "/logs/flight.nmea"},
        {"gpx:track.gpx", true, LocationSource::Kind::gpx, "track.gpx"},
        {"csv:/a:b.csv", true, LocationSource::Kind::csv, "/a:b.csv"},
        {"nmea-tcp:127.0.0.1:10110", true, LocationSource::Kind::nmeaStream, "127.0.0.1"},
        {"nmea-tcp:::1:10110", true, LocationSource::Kind::nmeaStream, "::1"},
        {"nmea-tcp:localhost", false, {}, nullptr},
        {"nmea-tcp:localhost:0", false, {}, nullptr},
        {"nmea-tcp:localhost:65536", false, {}, nullptr},
        {"nmea-tcp::10110", false, {}, nullptr},
        {"nmea:", false, {}, nullptr},
        {"kml:/track.kml", false, {}, nullptr},
        {"/plain/path.nmea", false, {}, nullptr},
    };
    for (const Case& c : cases) {
        const auto source = LocationSource::parse(c.text, 4);
        ASSERT_EQ(source.has_value(), c.reads) << c.text;
        if (!source)
            continue;
        EXPECT_EQ(source->kind(), c.kind) << c.text;
        EXPECT_EQ(source->path(), c.path) << c.text;
        // A stream does not take the factor of 4 passed to parse, so only the file kinds are
        // checked for it.
        if (c.kind != LocationSource::Kind::nmeaStream) {
            EXPECT_EQ(source->timeFactor(), 4) << c.text;
        }
    }
}

// Files played through a manager on the main run loop, under a manual clock.
class LocationFilePlaybackTest : public testing::Test {
protected:
    LocationFilePlaybackTest() { PlatformClock::setCurrent(&clock); }
    ~LocationFilePlaybackTest() override
    {
        // Updates stop first, then the loop is drained, so work still queued runs while the
        // manager, the delegate and the manual clock exist. Only then is the clock taken away;
        // members are destroyed after this body.
        manager->stopUpdatingLocation();
        LocationSource::setCurrent(LocationSource::none());
        while (NSRunLoop::mainRunLoop()->runOnce()) {
        }
        PlatformClock::setCurrent(nullptr);
    }

    void playWhole(const LocationSource& source)
    {
        // The manager was already built with the fixture, so the source has to be in place before
        // updates start. The hour is a limit for the run, far beyond the two seconds between the
        // script's first and last row.
        LocationSource::setCurrent(source);
        manager->setDelegate(&delegate);
        manager->startUpdatingLocation();
        NSRunLoop::mainRunLoop()->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(3600).get());
    }

    // Members are destroyed in reverse order, so the manager goes before the delegate it was given
    // by address, and the clock goes last.
    ManualClock clock;
    TemporaryFolder folder;
    RecordingLocationDelegate delegate;
    Ref<CLLocationManager> manager = makeRef<CLLocationManager>();
};

TEST_F(LocationFilePlaybackTest, AScriptWithBadRowsPlaysTheGoodOnesAndReportsTheRest)
{
    CapturingDiagnostics diagnostics;
    {
        // The stream is a temporary, closed at the end of this statement, so the rows are on disk
        // before the file is played.
        std::ofstream(folder.file("script.csv")) << "100,46,7,500,10,90,5,8\n"
                                                    "101,46,7\n"
                                                    "102,46.1,7,500,10,90,5,8\n";
    }
    playWhole(LocationSource::file(LocationSource::Kind::csv, folder.file("script.csv")));
    ASSERT_EQ(delegate.fixes.size(), 2u);
    EXPECT_TRUE(delegate.errors.empty());
    const std::string said = diagnostics.text();
    // This wording comes from LocationSource::makeFeed, and the next from the CSV reader; a change
    // of either message has to be carried over here.
    EXPECT_NE(said.find("script.csv: 1 entries passed over"), std::string::npos) << said;
    EXPECT_NE(said.find("line 2: 3 fields instead of 8"), std::string::npos) << said;
}

// A GPX track turned into NMEA by gpsbabel plays through the location service
// with the fixes on the track's points and at their times.
TEST_F(LocationFilePlaybackTest, ATrackTurnedIntoNmeaByGpsbabelFollowsTheTracksPoints)
{
    // The shell's exit status is nonzero when the tool is not found, and the test is then skipped
    // rather than failed.
    if (std::system("command -v gpsbabel >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "gpsbabel is not installed (scripts/setup installs it)";
    // The path is relative, so the test depends on the working directory it is started from.
    const std::string gpx = "location/testdata/loop.gpx", nmea = folder.file("loop.nmea");
    const std::string command = "gpsbabel -i gpx -f " + gpx + " -x track,speed,course -o nmea -F " + nmea;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    std::ifstream in(gpx);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const LocationTrack points = GPXTrackReader::readTrack(text);
    ASSERT_EQ(points.fixes.size(), 6u);

    // Played at twice the recorded pace, yet the timestamps below must equal the original ones:
    // the factor may change when a fix arrives, not the time it carries.
    playWhole(LocationSource::file(LocationSource::Kind::nmeaLog, nmea, 2));
    // Must stop the test on a mismatch, because the loop below indexes both lists with the same i.
    ASSERT_EQ(delegate.fixes.size(), points.fixes.size());
    EXPECT_TRUE(delegate.errors.empty());
    for (std::size_t i = 0; i < points.fixes.size(); ++i) {
        const CLLocation* point = points.fixes[i].get();
        const CLLocation* fix = delegate.fixes[i].get();
        // gpsbabel writes thousandths of a minute: 1e-3 / 60 of a degree.
        EXPECT_NEAR(fix->coordinate().latitude, point->coordinate().latitude, 2e-5) << i;
        EXPECT_NEAR(fix->coordinate().longitude, point->coordinate().longitude, 2e-5) << i;
        EXPECT_NEAR(fix->altitude(), point->altitude(), 1e-3) << i;
        EXPECT_DOUBLE_EQ(fix->timestampSeconds(), point->timestampSeconds()) << i;
        // The first point has no predecessor to derive motion from, so speed and course are
        // compared from the second on.
        if (i > 0) {
            EXPECT_NEAR(fix->speed(), point->speed(), 0.01 * point->speed()) << i;
            EXPECT_NEAR(fix->course(), point->course(), 0.5) << i;
        }
    }
}

}  // namespace
