#include "app/instruments/CompassView.h"

#include "app/instruments/InstrumentTestSupport.h"

namespace {

using CompassViewTest = InstrumentTest;

TEST_F(CompassViewTest, TheCardAndFiguresFollowTheTrackInTheChosenNorth)
{
    struct Case {
        long long mode;  // stored "compassMode"; −1 leaves it missing
        double course;
        const char* modeLabel;
        const char* trackText;
        double card;
    } cases[] = {
        {-1, 7.9 + 2, "MC", "007\u00B0", 360 - 7.9},  // magnetic: variation 2 east
        {0, 92, "MC", "090\u00B0", 270},
        {1, 7.9, "TC", "007\u00B0", 360 - 7.9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        if (c.mode >= 0)
            setting("compassMode", c.mode);
        Ref<CompassView> compass = make<CompassView>();
        fly({.course = c.course, .speed = 40, .magneticVariation = 2});
        compass->setupLayers();
        compass->updateDisplay(nullptr);
        EXPECT_EQ(text(compass->trackModeLabel()), c.modeLabel);
        EXPECT_EQ(text(compass->trackLabel()), c.trackText);
        EXPECT_NEAR(degrees(compass->ringLayer()), normalised(c.card), 1e-3);
        EXPECT_TRUE(compass->navLayer()->isHidden());
        EXPECT_EQ(text(compass->speedLabel()), manager()->formattedSpeed(40));
    }
}

TEST_F(CompassViewTest, BelowWalkingPaceTheFlagShowsAndTheSignalIsWeak)
{
    Ref<CompassView> compass = make<CompassView>();
    fly({.course = 10, .speed = 1.0});
    compass->setupLayers();
    compass->updateDisplay(nullptr);
    EXPECT_FALSE(compass->navLayer()->isHidden());
    EXPECT_EQ(text(compass->accuracyLabel()), "Weak signal");
    fly({.course = 10, .speed = 1.2});
    compass->updateDisplay(nullptr);
    EXPECT_EQ(text(compass->accuracyLabel()), manager()->formattedDistance(10));
    compass->setRingAngle(30);
    compass->updateLayers();
    EXPECT_NEAR(degrees(compass->lubberLineLayer()), 330, 1e-3);
}

}  // namespace
