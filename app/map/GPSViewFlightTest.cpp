// The map view on the scripted loop flight, played by the location stand-in
// into the sensor hub on the test's clock, as on a flight: it follows the
// aircraft north-up and track-up, keeps its track and zooms in on the
// approach. The displayed area is checked against GeodSolve.
#include "app/map/GPSView.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "app/map/MapViewTestSupport.h"
#include "app/sensors/SensorsGeodesy.h"
#include "platform/location/LocationSource.h"
#include "platform/testing/ShellCommand.h"
#include "tools/flight/FlightSimulator.h"

namespace {

constexpr double kStart = 1.7813e9;

class GPSViewFlightTest : public MapViewTest {
protected:
    GPSViewFlightTest()
    {
        setting("mapMode", 1);  // true north: the turn is the course itself
        map->updateUnits();
    }
    ~GPSViewFlightTest() override { LocationSource::setCurrent(LocationSource::none()); }

    // Plays the samples [from, to) of the flight, `factor` times faster, and
    // hands the map each update the hub posts, as its screen would.
    void play(std::size_t from, std::size_t to, double factor)
    {
        auto track = std::make_shared<LocationTrack>();
        for (std::size_t i = from; i < to; ++i) {
            const FlightSample& s = samples[i];
            track->add(CLLocation::locationWithCoordinate({s.latitude, s.longitude}, s.altitude, 4.5, 6.75, s.course,
                                                          s.speed, s.time),
                       i);
        }
        LocationSource::setCurrent(LocationSource::track(*track, factor));
        Shown shown(map, "Map");
        sensors.start();
        sensors.run((samples[to - 1].time - samples[from].time) / factor + 2, 1.0 / 16);
    }
    // The first sample after `from` closer than `nm` to the aerodrome.
    std::size_t firstWithin(double nm, std::size_t from) const
    {
        for (std::size_t i = from; i < samples.size(); ++i)
            if (SensorsGeodesy::calcDistanceInMetersFromLon(samples[i].longitude, samples[i].latitude,
                                                            plan.aerodrome.longitude, plan.aerodrome.latitude) <
                nm * 1852)
                return i;
        return samples.size();
    }

    const FlightPlan plan = FlightPlan::demo();
    const std::vector<FlightSample> samples = FlightSimulator::fly(plan, kStart, 1.0);
};

// The sample of the flight nearest the fix.
double metresFromTrack(const std::vector<FlightSample>& samples, double latitude, double longitude)
{
    double nearest = 1e12;
    for (const FlightSample& s : samples)
        nearest = std::min(nearest,
                           SensorsGeodesy::calcDistanceInMetersFromLon(s.longitude, s.latitude, longitude, latitude));
    return nearest;
}

TEST_F(GPSViewFlightTest, NorthUpTheMapFollowsTheAircraftAndKeepsItsTrack)
{
    const std::size_t from = 1500, to = 1620;  // two minutes of the loop
    play(from, to, 1);
    const FlightSample& last = samples[to - 1];
    EXPECT_LT(SensorsGeodesy::calcDistanceInMetersFromLon(map->currentPanLongitude(), map->currentPanLatitude(),
                                                          last.longitude, last.latitude),
              3 * last.speed)
        << "the centre is the last published fix";
    EXPECT_NEAR(degrees(map->terrainLayer()), 0, 1e-9);

    const auto& path = map->flightPath();
    ASSERT_GE(path.size(), 9u);
    ASSERT_LE(path.size(), 11u);
    for (std::size_t i = 0; i < path.size(); ++i) {
        EXPECT_LT(metresFromTrack(samples, path[i].latitude, path[i].longitude), 30) << i;
        if (i) {
            const double apart = SensorsGeodesy::calcDistanceInMetersFromLon(
                path[i - 1].longitude, path[i - 1].latitude, path[i].longitude, path[i].latitude);
            // Twelve seconds of flight, give or take the hub's 1.25 s.
            EXPECT_GT(apart, 12 * last.speed * 0.85) << i;
            EXPECT_LT(apart, 14 * last.speed * 1.1) << i;
        }
    }
}

TEST_F(GPSViewFlightTest, TrackUpTheMapTurnsWithTheCourse)
{
    map->setRotable(true);
    const std::size_t from = 1500, to = 1560;
    play(from, to, 1);
    const double course = manager()->lastCourse();
    EXPECT_NEAR(normalised(degrees(map->overlayLayer()) + course + 180) - 180, 0, 1);
    EXPECT_NEAR(normalised(course - samples[to - 1].course + 180) - 180, 0, 10);
}

TEST_F(GPSViewFlightTest, OnTheWayBackTheMapZoomsInOnTheAerodrome)
{
    const std::size_t from = firstWithin(12, samples.size() / 2);
    ASSERT_LT(from, samples.size());
    const std::size_t to = firstWithin(0.3, from);
    ASSERT_LT(to, samples.size());
    Ref<NSMutableDictionary> target = NSMutableDictionary::dictionaryWithCapacity(3);
    target->setObject(NSString::stringWithUTF8String(plan.aerodrome.identifier.c_str()),
                      NSString::stringWithUTF8String("waypoint_id"));
    target->setObject(NSNumber::numberWithDouble(plan.aerodrome.latitude),
                      NSString::stringWithUTF8String("waypoint_latitude"));
    target->setObject(NSNumber::numberWithDouble(plan.aerodrome.longitude),
                      NSString::stringWithUTF8String("waypoint_longitude"));
    map->setWaypoint(target);
    map->setCurrentScale(10);
    play(from, to, 8);
    EXPECT_DOUBLE_EQ(map->autozoomNotified(), 1.2);
    EXPECT_DOUBLE_EQ(map->currentScale(), 115);
}

// GeodSolve's inverse: the distance in metres between two positions on WGS84.
double geodesic(double latitude1, double longitude1, double latitude2, double longitude2)
{
    char command[256];
    std::snprintf(command, sizeof command, "echo %.9f %.9f %.9f %.9f | GeodSolve -i -p 6", latitude1, longitude1,
                  latitude2, longitude2);
    double azimuth1 = 0, azimuth2 = 0, metres = -1;
    if (std::sscanf(ShellCommand::outputOf(command).c_str(), "%lf %lf %lf", &azimuth1, &azimuth2, &metres) != 3)
        return -1;
    return metres;
}

TEST_F(GPSViewFlightTest, TheDisplayedAreaSpansWhatTheScaleSaysWithinTheFlatApproximation)
{
    if (std::system("command -v GeodSolve >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "GeodSolve (geographiclib-tools) is not installed: the displayed area is not checked";
    struct Case {
        double latitude, longitude, scale;
    };
    const Case cases[] = {{43.7, 7.25, 17.4}, {43.7, 7.25, 115}, {60, 5, 22}, {-33.9, 151.2, 35}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.latitude);
        map->setCurrentScale(c.scale);
        fly({.latitude = c.latitude, .longitude = c.longitude});
        map->updateDisplay(nullptr);
        const double side = map->contextRect().size.width / c.scale * 1852;  // metres, one minute a mile
        const GPSView::Coordinate low = map->lowerLeftCoordinate(), top = map->topLeftCoordinate();
        // The flat map takes an arc-minute for a nautical mile, where the
        // ellipsoid's minute of latitude runs 1843 to 1862 m, and its
        // parallels for straight lines: both stay within 1 %.
        const double tolerance = 0.01;
        EXPECT_NEAR(geodesic(low.latitude, c.longitude, top.latitude, c.longitude) / side, 1, tolerance)
            << "north to south";
        EXPECT_NEAR(geodesic(low.latitude, low.longitude, low.latitude, low.longitude + map->lowerDisplayedDistance()) /
                        side,
                    1, tolerance)
            << "along the bottom";
        EXPECT_NEAR(geodesic(top.latitude, top.longitude, top.latitude, top.longitude + map->upperDisplayedDistance()) /
                        side,
                    1, tolerance)
            << "along the top";
        EXPECT_NEAR(geodesic(low.latitude, c.longitude, c.latitude, c.longitude) / (side / 2), 1, tolerance)
            << "the centre halves it";
    }
}

}  // namespace
