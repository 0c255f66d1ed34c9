/*
 * Checks the published snapshot at two levels. The first test fills a SensorsState by hand and
 * verifies what its snapshot method picks for different valid flags and accuracies, with no
 * manager involved. The second drives fake adapters through the manager and verifies that the
 * snapshot names the source whose fix is in use. There the order matters: a source is started,
 * connected and given a fix before the manager is asked to refresh its choice.
 */
#include "app/sensors/SensorsSnapshot.h"

#include <gtest/gtest.h>

#include "app/sensors/InputAdapterTestSupport.h"
#include "app/sensors/SensorsManager.h"
#include "app/sensors/SensorsState.h"
#include "app/sensors/SensorsTestSupport.h"

namespace {

// A moving aircraft with a good fix: 100 m accuracy and under.
SensorsState flying()
{
    SensorsState s;
    s.latitude = 46.5;
    s.longitude = 6.6;
    s.GPSTimestamp = 1700000000;
    s.horizontalAccuracy = 8;
    s.verticalAccuracy = 12;
    s.isLocationValid = true;
    s.course = 10;
    s.lastCourse = 9;
    s.magneticVariation = 20;
    s.speed = 50;
    s.airspeed = 55;
    s.altitude = 1500;
    // This field is a float; 1450 fits it exactly, so the test can compare with EXPECT_EQ.
    s.calibratedAirPressureAltitude = 1450;
    s.trueHeading = 12;
    // Matches the true heading less the variation: 12 - 20 = -8, which is 352.
    s.magneticHeading = 352;
    return s;
}

// What the screens show comes from the sources that are valid: airspeed
// before ground speed, pressure before the satellites, a heading before the
// track; the accuracy decides what a fix is good for.
TEST(SensorsSnapshotTest, TheBestValuesFollowWhatIsValid)
{
    struct Case {
        const char* what;
        bool airspeed, pressure, heading;
        double horizontalAccuracy;
        double bestSpeed, bestAltitude, trueHeading, magneticHeading;
        bool nav, speedAndCourse;
        int accuracyLevel;
    };
    // The last two rows sit on exclusive limits: 100 m already fails for speed and course but
    // still passes for navigation, level 2, and 5000 m fails both, level 1. With no valid heading
    // the track stands in: true 10, and magnetic 10 - 20 + 360 = 350.
    const Case cases[] = {
        {"satellites only", false, false, false, 8, 50, 1500, 10, 350, true, true, 4},
        {"air data and heading", true, true, true, 8, 55, 1450, 12, 352, true, true, 4},
        {"a fix too rough for course and speed", false, false, false, 100, 50, 1500, 10, 350, true, false, 2},
        {"a fix too rough to navigate", false, false, false, 5000, 50, 1500, 10, 350, false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SensorsState s = flying();
        s.isAirspeedValid = c.airspeed;
        s.isPressureValid = c.pressure;
        s.isHeadingValid = c.heading;
        s.horizontalAccuracy = c.horizontalAccuracy;
        const SensorsSnapshot snapshot = s.snapshot();
        EXPECT_EQ(snapshot.bestSpeed, c.bestSpeed);
        EXPECT_EQ(snapshot.groundSpeed, 50);
        EXPECT_EQ(snapshot.bestAltitude, c.bestAltitude);
        EXPECT_EQ(snapshot.gpsAltitude, 1500);
        EXPECT_EQ(snapshot.trueHeading, c.trueHeading);
        EXPECT_EQ(snapshot.magneticHeading, c.magneticHeading);
        EXPECT_EQ(snapshot.isValidForNav, c.nav);
        EXPECT_EQ(snapshot.isValidForSpeedAndCourse, c.speedAndCourse);
        EXPECT_EQ(snapshot.accuracyLevel, c.accuracyLevel);
        EXPECT_EQ(snapshot.displayedCourse, 9);
        EXPECT_EQ(snapshot.timestamp, 1700000000);
    }
    // No fix at all: nothing is good for anything.
    const SensorsSnapshot none = SensorsState().snapshot();
    EXPECT_FALSE(none.isLocationValid);
    EXPECT_FALSE(none.isValidForNav);
    EXPECT_EQ(none.accuracyLevel, 0);
    EXPECT_TRUE(none.source.name.empty());
}

// The manager's snapshot says which source the position comes from, and
// whether a flight simulator flies it.
class SensorsSnapshotSourceTest : public testing::Test, protected SensorsFixture {
protected:
    // Both fakes are members, so they are added before this body runs. The layout must be stored
    // before loadSourcesLayout is called; it puts the module ahead of the GPS and does not mention
    // X-Plane.
    SensorsSnapshotSourceTest()
    {
        Ref<NSMutableArray> list = NSMutableArray::arrayWithCapacity(3);
        list->addObject(sourceEntry("InputAdapterAHRS_G_MINI", true, false));
        list->addObject(sourceEntry("InputAdapterSystemGPS", false, true));
        storeSetting("locationSources", list);
        makeManager();
        manager->loadSourcesLayout();
    }
    // Plays one fix arriving: the state is written through the source, then the manager chooses
    // again which source stands.
    void fix(FakeAdapter* source, double latitude)
    {
        source->deliver([=](SensorsState& s) {
            s.latitude = latitude;
            s.longitude = 7.0;
            s.horizontalAccuracy = 5;
            s.isLocationValid = true;
        });
        manager->refreshLocationSources();
    }
    FakeAdapterClass& module = addSource("InputAdapterAHRS_G_MINI");
    FakeAdapterClass& xplane =
        addSource("InputAdapterXPlanePlugin", {.simulator = true, .make = "X-Plane", .model = "Flight simulator"});
};

TEST_F(SensorsSnapshotSourceTest, TheSnapshotNamesTheSourceThatStands)
{
    EXPECT_TRUE(manager->snapshot().source.name.empty());

    xplane.adapter()->startAdapter();
    xplane.adapter()->connect(true);
    fix(xplane.adapter(), 47.25);
    SensorsSnapshot snapshot = manager->snapshot();
    EXPECT_EQ(snapshot.source.name, "InputAdapterXPlanePlugin");
    EXPECT_EQ(snapshot.source.title, "X-Plane Flight simulator") << "as the sensors screens name it";
    EXPECT_TRUE(snapshot.source.isSimulator);
    EXPECT_FALSE(snapshot.source.isReplay);
    EXPECT_EQ(snapshot.latitude, 47.25);
    EXPECT_TRUE(snapshot.isLocationValid);

    // The module comes first in the list once it is connected.
    module.adapter()->startAdapter();
    // X-Plane is still connected with its fix, so the module takes over by its place in the list
    // and not because the other one went away.
    module.adapter()->connect(true);
    fix(module.adapter(), 46.1);
    snapshot = manager->snapshot();
    EXPECT_EQ(snapshot.source.name, "InputAdapterAHRS_G_MINI");
    EXPECT_FALSE(snapshot.source.isSimulator);
    EXPECT_EQ(snapshot.latitude, 46.1);
}

} // namespace
