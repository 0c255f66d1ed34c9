#include "app/instruments/AltimeterView.h"

#include "app/instruments/InstrumentTestSupport.h"
#include "platform/ui/UIDriver.h"

namespace {

class AltimeterViewTest : public InstrumentTest {
protected:
    // An air-data source: the pressure altitude is valid.
    void withPressure(double metres)
    {
        manager()->updateState([metres](SensorsState& s) {
            s.isPressureValid = true;
            s.setRawPressureAltitude(metres);
        });
    }
};

TEST_F(AltimeterViewTest, ThreePointersTurnOncePerHundredThousandAndTenThousandFeet)
{
    Ref<AltimeterView> altimeter = make<AltimeterView>();
    altimeter->setupLayers();
    struct Case {
        double feet;
        double hundreds, thousands, tenThousands;
        bool mask;
    } cases[] = {
        {12345, 124.2, 84.42, 44.442, true},
        {9999, 359.64, 359.964, 35.9964, false},
        {10000, 0, 0, 36, true},
        {0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.feet);
        fly({.altitude = c.feet * kFoot});
        altimeter->updateCourse(nullptr);
        EXPECT_NEAR(degrees(altimeter->feet100needle()), c.hundreds, 0.05);
        EXPECT_NEAR(degrees(altimeter->feet1000needle()), c.thousands, 0.05);
        EXPECT_NEAR(degrees(altimeter->feet10000needle()), c.tenThousands, 0.05);
        EXPECT_EQ(altimeter->fl100Mask()->isHidden(), !c.mask);
    }
}

TEST_F(AltimeterViewTest, AnUntrustedAltitudeShowsAQuestionMarkOnDarkRed)
{
    Ref<AltimeterView> altimeter = make<AltimeterView>();
    struct Case {
        double vertical, horizontal;
        bool pressure;
        bool trusted;
    } cases[] = {
        {15, 10, false, true},
        {120, 10, false, false},  // a value exists, but too vague
        {15, 60, false, false},
        {120, 60, true, true},    // pressure altitude is trusted whatever the fix
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.vertical << " " << c.horizontal << " " << c.pressure);
        fly({.horizontalAccuracy = c.horizontal, .verticalAccuracy = c.vertical, .altitude = 1000});
        if (c.pressure)
            withPressure(900);
        altimeter->updateDisplay(nullptr);
        EXPECT_EQ(text(altimeter->poiDistance()) == "?", !c.trusted);
        EXPECT_EQ(altimeter->setupView()->backgroundColor()->red(), c.trusted ? 0 : 0.35);
    }
}

TEST_F(AltimeterViewTest, DraggingSetsThePressureOnlyWithAPressureSourceAndShowsItMeanwhile)
{
    Ref<AltimeterView> altimeter = make<AltimeterView>();
    harness.window()->addSubview(altimeter);
    fly({.altitude = 1000});

    // Without one the bar keeps the altitude and the setting stays.
    ASSERT_TRUE(UIDriver::drag(altimeter.get(), {160, 100}, {160, 50}));
    EXPECT_EQ(manager()->pressureOffsethPa(), 0);
    EXPECT_EQ(text(altimeter->poiDistance()), manager()->formattedAltitude(1000));

    withPressure(900);
    UITouchSet finger = UIDriver::touchDown(altimeter.get(), {{160, 100}});
    UIDriver::touchMove(finger, altimeter.get(), {{160, 50}});  // 50 points up
    EXPECT_DOUBLE_EQ(manager()->pressureOffsethPa(), -5);
    EXPECT_DOUBLE_EQ(manager()->getAltimeterSettingHPA(), 1008.25);
    EXPECT_EQ(text(altimeter->poiDistance()), manager()->formattedPressure(1008.25));
    UIDriver::touchMove(finger, altimeter.get(), {{160, 110}});  // back past the start: 1 hPa up
    EXPECT_DOUBLE_EQ(manager()->pressureOffsethPa(), 1);
    UIDriver::touchUp(finger);
    sensors.run(0.5);
    EXPECT_FALSE(altimeter->manualMode());
    altimeter->updateDisplay(nullptr);
    EXPECT_NE(text(altimeter->poiDistance()), manager()->formattedPressure(1014.25));
}

}  // namespace
