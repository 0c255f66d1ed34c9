// The whole chain under the lockstep clock: a GPX track turned into NMEA by
// gpsbabel is played by the location stand-in, the device GPS adapter glides
// between its fixes, the sensors thread walks the sources and the manager
// publishes on its timers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "app/sensors/InputAdapterSystemGPS.h"
#include "app/sensors/SensorsManager.h"
#include "app/sensors/SensorsTestSupport.h"
#include "platform/location/LocationSource.h"

namespace {

constexpr int kPoints = 12;
constexpr double kLongitudeStep = 0.0007;  // about 54 m at 46.5° north
constexpr double kClimb = 3;               // metres a second

double longitudeOf(int i) { return 6.6 + kLongitudeStep * i; }
double altitudeOf(int i) { return 500 + kClimb * i; }

// Keeps every published fix of the base library's centre.
class PublishedFixes : public BaseObject {
public:
    struct Fix {
        double latitude, longitude, altitude, course, speed;
    };
    PublishedFixes()
    {
        name_ = BaseString::stringWithCString(SensorsManager::kSystemGPSDidUpdateNotification);
        BaseObject::retain(name_);
        NotificationCenter::defaultCenter()->addObserver(this, name_);
    }
    ~PublishedFixes() override
    {
        NotificationCenter::defaultCenter()->removeObserverFromAllNames(this);
        BaseObject::release(name_);
    }
    BaseObject* handleRequest(BaseString*, BaseObject* data, BaseObject*) override
    {
        auto* payload = dynamic_cast<BaseDictionary*>(data);
        auto value = [&](const char* key) { return BaseDictionary::doubleForCStringKey(payload, key, NAN); };
        fixes.push_back({value("latitude"), value("longitude"), value("altitude"), value("true_course"),
                         value("ground_speed")});
        return nullptr;
    }
    std::vector<Fix> fixes;

private:
    BaseString* name_;
};

class SensorsChainTest : public testing::Test, protected SensorsFixture {
protected:
    ~SensorsChainTest() override { LocationSource::setCurrent(LocationSource::none()); }

    std::string writeTrack()
    {
        std::string gpx = device.root() + "/flight.gpx";
        std::ofstream out(gpx);
        out << "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"test\" "
               "xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>\n";
        for (int i = 0; i < kPoints; ++i) {
            char point[320];
            std::snprintf(point, sizeof point,
                          "<trkpt lat=\"46.500000\" lon=\"%.6f\"><ele>%.1f</ele>"
                          "<time>2026-05-01T10:00:%02dZ</time><fix>3d</fix><sat>8</sat><hdop>1.0</hdop>"
                          "<speed>53.6</speed><course>90</course></trkpt>\n",
                          longitudeOf(i), altitudeOf(i), i);
            out << point;
        }
        out << "</trkseg></trk></gpx>\n";
        return gpx;
    }
};

TEST_F(SensorsChainTest, AConvertedTrackIsPublishedAsTheGlideBetweenItsFixesSays)
{
    if (std::system("command -v gpsbabel >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "gpsbabel is not installed: the converted track is not played";
    const std::string gpx = writeTrack(), nmea = device.root() + "/flight.nmea";
    ASSERT_EQ(std::system(("gpsbabel -i gpx -f '" + gpx + "' -o nmea -F '" + nmea + "'").c_str()), 0);
    LocationSource::setCurrent(LocationSource::file(LocationSource::Kind::nmeaLog, nmea));

    PublishedFixes published;
    PlatformNotificationCounter platform(
        {SensorsManager::kLocationDidUpdateNotification, SensorsManager::kInterpolatedCourseDidChangeNotification});
    makeManager();  // with the default layout: the device GPS is on
    start();
    ASSERT_EQ(manager->locationSources().back().get(), InputAdapterSystemGPS::sharedAdapter().get());
    run(kPoints + 2);

    // Every 1.25 s over the flight (the first may come before the first fix).
    ASSERT_GE(published.fixes.size(), 9u);
    EXPECT_LE(published.fixes.size(), 11u);
    EXPECT_GE(platform.counts[SensorsManager::kLocationDidUpdateNotification],
              static_cast<int>(published.fixes.size()));
    EXPECT_GT(platform.counts[SensorsManager::kInterpolatedCourseDidChangeNotification], 0);

    int previous = -1;
    for (const PublishedFixes::Fix& fix : published.fixes) {
        // The position is the newest fix, to NMEA's 0.001 minute.
        const int i = static_cast<int>(std::lround((fix.longitude - 6.6) / kLongitudeStep));
        ASSERT_GE(i, 0);
        ASSERT_LT(i, kPoints);
        EXPECT_NEAR(fix.longitude, longitudeOf(i), 2e-5);
        EXPECT_NEAR(fix.latitude, 46.5, 2e-5);
        EXPECT_GE(i, previous);
        previous = i;
        // The altitude glides from the fix before to this one.
        EXPECT_GE(fix.altitude, (i == 0 ? 0 : altitudeOf(i - 1)) - 1e-6) << i;
        EXPECT_LE(fix.altitude, altitudeOf(i) + 1e-6) << i;
        if (i > 1) {
            EXPECT_NEAR(fix.course, 90, 0.01);
            EXPECT_NEAR(fix.speed, 53.6, 0.01);
        }
    }
    EXPECT_EQ(previous, kPoints - 1);
    // At rest on the last fix.
    SensorsState last = manager->state();
    EXPECT_NEAR(last.longitude, longitudeOf(kPoints - 1), 2e-5);
    EXPECT_NEAR(last.altitude, altitudeOf(kPoints - 1), 1e-6);
    EXPECT_TRUE(last.isLocationValid);
    EXPECT_EQ(manager->getLocationSource().get(), InputAdapterSystemGPS::sharedAdapter().get());
}

}  // namespace
