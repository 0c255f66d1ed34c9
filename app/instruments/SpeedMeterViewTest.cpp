#include "app/instruments/SpeedMeterView.h"

#include "app/instruments/InstrumentTestSupport.h"

namespace {

using SpeedMeterViewTest = InstrumentTest;

TEST_F(SpeedMeterViewTest, TheNeedleReadsTheSpeedOnTheDialOfTheUnit)
{
    struct Case {
        int units;  // 0 knots, 1 miles per hour, 2 kilometres per hour
        double speed;  // in that unit
        double needle;
        const char* dial;
    } cases[] = {
        {0, 100, 144, "ringSpeedKTS"},
        {0, 220, 0, "ringSpeedKTS"},  // a whole turn: back at the top
        {0, 20, 18, "ringSpeedKTS"},
        {0, 240, 36, "ringSpeedKTS"},  // past the top
        {1, 100, 144, "ringSpeedMPH"},
        {2, 80, 36, "ringSpeedKMH"},
        {2, 440, 0, "ringSpeedKMH"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.units << " " << c.speed);
        setting("units", c.units);
        Ref<SpeedMeterView> speed = make<SpeedMeterView>();
        fly({.speed = c.speed / speed->speedFactor()});
        speed->setupLayers();
        speed->updateDisplay(nullptr);
        EXPECT_NEAR(degrees(speed->speedNeedle()), normalised(c.needle), 0.01);
        EXPECT_EQ(speed->dialName(), c.dial);
        EXPECT_EQ(speed->speedMeterRingImage()->CGImage(), speed->backgroundLayer()->contents()->CGImage());
        EXPECT_EQ(text(speed->speedLabel()), "GS");
    }
}

TEST_F(SpeedMeterViewTest, AnAirspeedShowsIASOnABlackBarWhateverTheFix)
{
    Ref<SpeedMeterView> speed = make<SpeedMeterView>();
    speed->setupLayers();
    fly({.horizontalAccuracy = 200, .speed = 60 * kKnot});
    speed->updateDisplay(nullptr);
    EXPECT_EQ(text(speed->speedLabel()), "GS");
    EXPECT_EQ(speed->setupView()->backgroundColor()->red(), 0.35);

    manager()->updateState([](SensorsState& s) {
        s.airspeed = 100 * kKnot;
        s.isAirspeedValid = true;
    });
    speed->updateDisplay(nullptr);
    EXPECT_EQ(text(speed->speedLabel()), "IAS");
    EXPECT_EQ(speed->setupView()->backgroundColor()->red(), 0);
    EXPECT_NEAR(degrees(speed->speedNeedle()), 144, 0.01);
    EXPECT_EQ(text(speed->poiDistance()), manager()->formattedSpeed(100 * kKnot));
}

}  // namespace
