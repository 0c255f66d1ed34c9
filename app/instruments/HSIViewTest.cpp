#include "app/instruments/HSIView.h"

#include "app/instruments/InstrumentTestSupport.h"
#include "platform/ui/UIDriver.h"

namespace {

using HSIViewTest = InstrumentTest;

TEST_F(HSIViewTest, TheCardTurnsWithTheMagneticTrackUnlessTheUserHoldsIt)
{
    Ref<HSIView> hsi = make<HSIView>();
    fly({.course = 90, .speed = 50, .magneticVariation = -2});
    hsi->setupLayers();
    EXPECT_NEAR(degrees(hsi->ringLayer()), 268, 1e-3);  // 092 at the top

    hsi->setManualMode(true);
    fly({.course = 120, .speed = 50, .magneticVariation = -2});
    hsi->updateCourse(nullptr);
    EXPECT_NEAR(degrees(hsi->ringLayer()), 268, 1e-3);
    hsi->setManualMode(false);
    hsi->updateCourse(nullptr);
    EXPECT_NEAR(degrees(hsi->ringLayer()), 238, 1e-3);
}

TEST_F(HSIViewTest, ArrowBugFlagAndBarFollowTheCourseAndTheWaypoint)
{
    Ref<HSIView> hsi = make<HSIView>();
    hsi->setupLayers();
    // The course is set relative to the bearing the instrument found (magnetic, whole degrees).
    struct Case {
        float course;  // the ring less the bearing
        double accuracy, speed;
        const char* flag;
        bool invalidShown;
        double barOffset;  // points right of the arrow's centre line
    } cases[] = {
        {0, 10, 50, "to", false, 0},
        {5, 10, 50, "to", false, -5 * 7.0833335},
        {-5, 10, 50, "to", false, 5 * 7.0833335},
        {180, 10, 50, "from", false, 0},
        {150, 10, 50, "from", false, -85},
        {5, 10, 0.5, "to", true, -5 * 7.0833335},  // on the ground: the flag shows, the bar still deflects
        {0, 6000, 50, "", true, -85},              // no valid fix: the left stop
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.course << " " << c.accuracy << " " << c.speed);
        fly({.horizontalAccuracy = c.accuracy, .speed = c.speed});
        hsi->setWaypoint(waypoint("GVA", "Geneva", 47.5, 6.6));
        const double bearing = hsi->angleToReference();
        hsi->setRingAngle(static_cast<float>(bearing + c.course));
        hsi->updateLayers();
        EXPECT_NEAR(degrees(hsi->indicatorsLayer()), normalised(hsi->ringAngle()), 1e-3);
        EXPECT_NEAR(degrees(hsi->bugLayer()), normalised(bearing), 1e-3);
        EXPECT_NEAR(hsi->deviationLayer()->position().x - 150, c.barOffset, 1e-3);
        const std::string flag = hsi->toFromLayer()->contents() == hsi->toImage()     ? "to"
                                 : hsi->toFromLayer()->contents() == hsi->fromImage() ? "from"
                                                                                      : "";
        EXPECT_EQ(flag, c.flag);
        EXPECT_EQ(shows(hsi->navLayer()), c.invalidShown);
    }
    fly({.speed = 50});
    hsi->setWaypoint(waypoint("S", "South", 45.5, 6.6));
    EXPECT_NEAR(degrees(hsi->bugLayer()), normalised(manager()->magneticAngleToLat(45.5, 6.6)), 1.0);
}

TEST_F(HSIViewTest, DraggingUpOnTheRightDecreasesTheCourse)
{
    Ref<HSIView> hsi = make<HSIView>();
    harness.window()->addSubview(hsi);
    hsi->setupLayers();
    hsi->setRingAngle(100);
    ASSERT_TRUE(UIDriver::drag(hsi.get(), {280, 200}, {280, 180}));
    EXPECT_FLOAT_EQ(hsi->ringAngle(), 90);
    EXPECT_NEAR(degrees(hsi->indicatorsLayer()), 90, 1e-3);
}

}  // namespace
