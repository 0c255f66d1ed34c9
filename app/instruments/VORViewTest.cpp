#include "app/instruments/VORView.h"

#include "app/instruments/InstrumentTestSupport.h"

namespace {

using VORViewTest = InstrumentTest;

TEST_F(VORViewTest, TheBarShowsTheDeviationFromTheSelectedCourseAndTheFlagItsSide)
{
    Ref<VORView> vor = make<VORView>();
    vor->setupLayers();
    // The ring is set relative to the bearing the instrument found (magnetic, whole degrees).
    struct Case {
        float course;             // the ring less the bearing
        double waypointLatitude;  // north or south of the aircraft
        double accuracy;
        const char* flag;         // "to", "from" or "" (none, invalid navigation shown)
        double barOffset;         // points right of the centre
    } cases[] = {
        {0, 47.5, 10, "to", 0},
        {-5, 47.5, 10, "to", 5 * 7.0833335},  // bearing 5 right of the course: bar right
        {5, 47.5, 10, "to", -5 * 7.0833335},
        {180, 47.5, 10, "from", 0},           // −180: folded to the centre
        {150, 47.5, 10, "from", -85},         // −150: folded to 30, held at the left stop
        {-150, 47.5, 10, "from", 85},
        {0, 45.5, 10, "to", 0},
        {0, 47.5, 6000, "", 85},              // no valid fix: the right stop
        {0, 46.5 + 930 / 111.2, 10, "", 85},  // beyond 926 km
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.course << " " << c.waypointLatitude << " " << c.accuracy);
        fly({.horizontalAccuracy = c.accuracy, .speed = 50});
        vor->setWaypoint(waypoint("GVA", "Geneva", c.waypointLatitude, 6.6));
        const float ring = static_cast<float>(vor->angleToReference()) + c.course;
        vor->setRingAngle(ring);
        vor->updateLayers();
        EXPECT_NEAR(degrees(vor->ringLayer()), normalised(360 - vor->ringAngle()), 1e-3);
        EXPECT_NEAR(vor->deviationLayer()->position().x - 150, c.barOffset, 1e-3);
        EXPECT_EQ(vor->deviationLayer()->position().y, 150);
        const std::string flag = vor->toFromLayer()->contents() == vor->toImage()     ? "to"
                                 : vor->toFromLayer()->contents() == vor->fromImage() ? "from"
                                                                                      : "";
        EXPECT_EQ(flag, c.flag);
        EXPECT_EQ(shows(vor->navLayer()), flag.empty());
    }
}

TEST_F(VORViewTest, ItsLayersTurnWithoutAnimationOnlyWhileTheUserTurnsTheRing)
{
    Ref<VORView> vor = make<VORView>();
    vor->setupLayers();
    vor->setManualMode(true);
    EXPECT_EQ(vor->ringLayer()->actions(), AbstractInstrumentView::nullActions());
    EXPECT_EQ(vor->backgroundLayer()->actions(), AbstractInstrumentView::nullActions());
    vor->setManualMode(false);
    EXPECT_EQ(vor->ringLayer()->actions(), nullptr);
    vor->cleanLayers();
    EXPECT_EQ(vor->layer()->sublayers().size(), 0u);
    EXPECT_FALSE(vor->layerSetupDone());
}

}  // namespace
