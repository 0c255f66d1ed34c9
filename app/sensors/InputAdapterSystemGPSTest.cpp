#include "app/sensors/InputAdapterSystemGPS.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/sensors/SensorsTestSupport.h"
#include "platform/location/LocationSource.h"

namespace {

constexpr double kStart = 1700000000;

struct Point {
    double seconds, altitude, speed, course;
};

LocationTrack trackOf(std::initializer_list<Point> points)
{
    LocationTrack track;
    double latitude = 46.5;
    for (const Point& p : points)
        track.fixes.push_back(CLLocation::locationWithCoordinate({latitude += 0.001, 6.6}, p.altitude, 5, 10,
                                                                 p.course, p.speed, kStart + p.seconds));
    return track;
}

TEST(InputAdapterSystemGPSBlendTest, AnglesBlendTheShortWayRound)
{
    struct Case {
        double from, to, t, expected;
    } cases[] = {
        {350, 10, 0, 350},       {350, 10, 1.0 / 3, 356.6666666667}, {350, 10, 0.5, 0},
        {350, 10, 2.0 / 3, 3.3333333333}, {350, 10, 1, 10},  {10, 350, 0.25, 5},
        {10, 350, 0.75, 355},    {10, 350, 1, 350},          {90, 180, 0.5, 135},
        {0, 180, 0.5, 90},       {270, 90, 0.5, 180},        {359, 1, 0.5, 0},
    };
    for (const Case& c : cases) {
        double blended = InputAdapterSystemGPS::blendAngle(c.from, c.to, c.t);
        EXPECT_NEAR(blended, c.expected, 1e-9) << c.from << " to " << c.to << " at " << c.t;
        EXPECT_GE(blended, 0);
        EXPECT_LT(blended, 360);
    }
}

class InputAdapterSystemGPSTest : public testing::Test, protected SensorsFixture {
protected:
    // The manager runs, its thread walking in step with the clock; the
    // shared device GPS stays off in its list, so this adapter alone plays.
    InputAdapterSystemGPSTest()
    {
        storeSetting("locationSources", entries({sourceEntry("InputAdapterSystemGPS", false, true)}));
        makeManager();
        start();
        gps->setManager(manager.get());
    }
    ~InputAdapterSystemGPSTest() override
    {
        gps->stopAdapter();
        LocationSource::setCurrent(LocationSource::none());
        CLLocationManager::setLocationServicesEnabled(true);
        CLLocationManager::setAuthorizationStatus(kCLAuthorizationStatusAuthorized);
    }
    void play(std::initializer_list<Point> points)
    {
        LocationSource::setCurrent(LocationSource::track(trackOf(points)));
        gps->startAdapter();
    }
    // Runs the main loop in steps of 1/60 s, keeping each new set of values.
    std::vector<InputAdapterSystemGPS::Values> sample(double seconds)
    {
        std::vector<InputAdapterSystemGPS::Values> seen;
        for (int i = 0; i < std::lround(seconds * 60); ++i) {
            run(1.0 / 60, 1.0 / 60);
            InputAdapterSystemGPS::Values v = gps->values();
            if (seen.empty() || v.altitude != seen.back().altitude || v.course != seen.back().course ||
                v.speed != seen.back().speed || v.movingAverageSpeedMps != seen.back().movingAverageSpeedMps ||
                v.location != seen.back().location)
                seen.push_back(v);
        }
        return seen;
    }

    Ref<InputAdapterSystemGPS> gps = makeRef<InputAdapterSystemGPS>();
};

TEST_F(InputAdapterSystemGPSTest, TheValuesGlideFromThePreviousFixToTheNewestInFifteenTicks)
{
    play({{0, 100, 10, 350}, {1, 115, 25, 10}, {3, 115, 25, 10}});
    std::vector<InputAdapterSystemGPS::Values> seen = sample(2.5);

    // The glide of the second fix: from where the first stood to the newest, 1 m a tick.
    std::vector<double> glide, courses;
    for (const auto& v : seen)
        // The glide of the first fix may still be ending as the second comes.
        if (v.location && v.location->altitude() == 115 && (!glide.empty() || v.altitude == 100)) {
            if (glide.empty() || v.altitude != glide.back())
                glide.push_back(v.altitude);
            courses.push_back(v.course);
        }
    ASSERT_EQ(glide.size(), 16u);
    for (std::size_t i = 0; i < glide.size(); ++i)
        EXPECT_NEAR(glide[i], 100 + static_cast<double>(i), 1e-9);
    // The course crosses north, never south.
    bool sawWest = false, sawEast = false;
    for (double course : courses) {
        EXPECT_TRUE(course >= 350 || course <= 10) << course;
        sawWest |= std::fabs(course - 356.6666666667) < 1e-6;
        sawEast |= std::fabs(course - 3.3333333333) < 1e-6;
    }
    EXPECT_TRUE(sawWest);
    EXPECT_TRUE(sawEast);
    EXPECT_EQ(gps->status(), InputAdapterAbstract::kStatusConnected);
    EXPECT_TRUE(gps->locationValid());
}

TEST_F(InputAdapterSystemGPSTest, AFixWithoutSpeedOrCourseCountsThemAsZero)
{
    play({{0, 100, 10, 90}, {1, 100, -1, -1}});
    sample(2.5);
    InputAdapterSystemGPS::Values v = gps->values();
    EXPECT_EQ(v.speed, 0);
    EXPECT_EQ(v.course, 0);
}

TEST_F(InputAdapterSystemGPSTest, TheVerticalSpeedDecaysByTwoThirdsEachSecondOnceTheAltitudeRests)
{
    play({{0, 0, 10, 0}, {1, 50, 10, 0}, {2, 100, 10, 0}, {3, 100, 10, 0}, {4, 100, 10, 0}, {5, 100, 10, 0},
          {6, 100, 10, 0}, {7, 100, 10, 0}, {8, 100, 10, 0}});
    std::vector<double> estimates;
    for (const auto& v : sample(8.5))
        if (estimates.empty() || v.movingAverageSpeedMps != estimates.back())
            estimates.push_back(v.movingAverageSpeedMps);
    ASSERT_GE(estimates.size(), 6u);
    EXPECT_GT(*std::max_element(estimates.begin(), estimates.end()), 10);  // it climbed
    for (std::size_t i = estimates.size() - 4; i < estimates.size(); ++i)
        EXPECT_NEAR(estimates[i] / estimates[i - 1], 2.0 / 3, 1e-9);
}

TEST_F(InputAdapterSystemGPSTest, HandingOverWritesTheFixAndLeavesVerticalSpeedToAirData)
{
    play({{0, 300, 20, 45}, {1, 310, 20, 45}});
    sample(2.5);
    ASSERT_TRUE(gps->dirty());
    manager->updateState([](SensorsState& s) {
        s.isPressureValid = true;
        s.verticalSpeedMPS = 7;
    });
    ASSERT_TRUE(gps->updateManager(manager.get()));
    SensorsState s = manager->state();
    EXPECT_TRUE(s.isLocationValid);
    EXPECT_NEAR(s.latitude, 46.502, 1e-12);
    EXPECT_EQ(s.longitude, 6.6);
    EXPECT_EQ(s.altitude, 310);
    EXPECT_EQ(s.speed, 20);
    EXPECT_EQ(s.course, 45);
    EXPECT_EQ(s.horizontalAccuracy, 5);
    EXPECT_EQ(s.verticalAccuracy, 10);
    EXPECT_EQ(s.GPSTimestamp, kStart + 1);
    EXPECT_EQ(s.verticalSpeedMPS, 7);
    EXPECT_FALSE(s.isRateOfClimbValid);
    EXPECT_FALSE(gps->updateManager(manager.get()));  // nothing new

    manager->updateState([](SensorsState& st) { st.isPressureValid = false; });
    gps->setDirty(true);
    ASSERT_TRUE(gps->updateManager(manager.get()));
    EXPECT_TRUE(manager->state().isRateOfClimbValid);
    EXPECT_NE(manager->state().verticalSpeedMPS, 7);
}

TEST_F(InputAdapterSystemGPSTest, StoppingHandsOverAnInvalidLocationWithoutSpeed)
{
    play({{0, 300, 20, 45}});
    sample(1);
    ASSERT_TRUE(gps->updateManager(manager.get()));
    gps->stopAdapter();
    EXPECT_EQ(gps->status(), InputAdapterAbstract::kStatusStopped);
    ASSERT_TRUE(gps->updateManager(manager.get()));
    SensorsState s = manager->state();
    EXPECT_FALSE(s.isLocationValid);
    EXPECT_EQ(s.speed, -1);
    EXPECT_EQ(s.latitude, 0);
    EXPECT_EQ(s.horizontalAccuracy, 5);  // accuracy and time keep their values
}

TEST_F(InputAdapterSystemGPSTest, ALocationFailureMarksThePositionInvalidAndWaits)
{
    play({{0, 300, 20, 45}, {1, 300, 20, 45}, {2, 300, 20, 45}});
    sample(1.5);
    ASSERT_EQ(gps->status(), InputAdapterAbstract::kStatusConnected);
    CLLocationManager::setAuthorizationStatus(kCLAuthorizationStatusDenied);
    sample(0.5);
    EXPECT_EQ(gps->status(), InputAdapterAbstract::kStatusConnecting);
    EXPECT_FALSE(gps->locationValid());
    EXPECT_FALSE(gps->currentLocation());
    InputAdapterSystemGPS::Values v = gps->values();
    EXPECT_EQ(v.speed, 0);
    EXPECT_EQ(v.altitude, 0);
    sample(2);  // no timer moves the values any more
    EXPECT_EQ(gps->values().altitude, 0);
    ASSERT_TRUE(gps->updateManager(manager.get()));
    EXPECT_FALSE(manager->state().isLocationValid);
}

TEST_F(InputAdapterSystemGPSTest, WithLocationServicesOffTheAdapterStaysRed)
{
    CLLocationManager::setLocationServicesEnabled(false);
    play({{0, 300, 20, 45}});
    sample(1);
    EXPECT_EQ(gps->status(), InputAdapterAbstract::kStatusNotConnected);
    EXPECT_FALSE(gps->locationValid());
}

TEST_F(InputAdapterSystemGPSTest, SyntheticFixesComeEverySecondInsideTheRegion)
{
    EXPECT_EQ(gps->stressTestRegion().width, 360);  // the whole world unless told
    play({{0, 300, 20, 45}, {1, 300, 20, 45}, {2, 300, 20, 45}, {3, 300, 20, 45}, {4, 300, 20, 45}});
    gps->setStressTestRegion({6.5f, 46.25f, 1.0f, 0.5f});
    gps->runStressTest();
    std::vector<Ref<CLLocation>> fixes;
    for (const auto& v : sample(4.5))
        if (v.location && (fixes.empty() || v.location != fixes.back()))
            fixes.push_back(v.location);
    ASSERT_EQ(fixes.size(), 4u);  // the service's track is no longer heard
    for (const Ref<CLLocation>& fix : fixes) {
        EXPECT_GE(fix->coordinate().longitude, 6.5);
        EXPECT_LT(fix->coordinate().longitude, 7.5);
        EXPECT_GE(fix->coordinate().latitude, 46.25);
        EXPECT_LT(fix->coordinate().latitude, 46.75);
        EXPECT_GE(fix->altitude(), 0);
        EXPECT_LT(fix->altitude(), 3000);
        EXPECT_GE(fix->course(), 0);
        EXPECT_LT(fix->course(), 360);
        EXPECT_LT(fix->speed(), 100);
        EXPECT_EQ(fix->horizontalAccuracy(), 2);
        EXPECT_EQ(fix->verticalAccuracy(), 10);
    }
    EXPECT_EQ(gps->status(), InputAdapterAbstract::kStatusConnected);
}

TEST(InputAdapterSystemGPSClassTest, Identity)
{
    const InputAdapterClass& gpsClass = InputAdapterSystemGPS::adapterClassObject();
    EXPECT_EQ(gpsClass.name(), "InputAdapterSystemGPS");
    EXPECT_EQ(gpsClass.make(), "iOS");
    EXPECT_EQ(gpsClass.model(), "Location Services");
    EXPECT_EQ(gpsClass.description(), "Location from internal GPS module");
    EXPECT_EQ(gpsClass.shortID(), "GPS");
    EXPECT_TRUE(gpsClass.defaultOn());
    EXPECT_FALSE(gpsClass.isSimulator());
    EXPECT_EQ(InputAdapterRegistry::sharedRegistry().classNamed("InputAdapterSystemGPS"), &gpsClass);
}

}  // namespace
