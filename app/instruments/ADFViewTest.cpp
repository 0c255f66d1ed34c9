#include "app/instruments/ADFView.h"

#include "app/instruments/InstrumentTestSupport.h"

namespace {

using ADFViewTest = InstrumentTest;

TEST_F(ADFViewTest, TheNeedlePointsAtTheWaypointRelativeToTheTrack)
{
    Ref<ADFView> adf = make<ADFView>();
    adf->setupLayers();
    struct Case {
        double course, speed, waypointLatitude;
        double needle;  // degrees clockwise from the top
        bool invalidShown;
    } cases[] = {
        {340, 50, 47.5, 20, false},   // waypoint ahead-right
        {90, 50, 47.5, 270, false},   // abeam on the left
        {90, 50, 45.5, 90, false},    // behind the wing on the right
        {30, 0.5, 47.5, 330, true},   // standing still: bearing on the last course, flag shown
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.course);
        fly({.course = c.course, .speed = c.speed});
        adf->setWaypoint(waypoint("N", "North", c.waypointLatitude, 6.6));
        EXPECT_NEAR(degrees(adf->needleLayer()), c.needle, 1e-3);
        EXPECT_EQ(shows(adf->navLayer()), c.invalidShown);
        EXPECT_NE(text(adf->poiDistance()), "--");
    }
    adf->setRingAngle(30);
    adf->updateLayers();
    EXPECT_NEAR(degrees(adf->ringLayer()), 330, 1e-3);
}

}  // namespace
