#include "app/instruments/CircularInstrumentView.h"

#include "app/instruments/InstrumentTestSupport.h"
#include "platform/ui/UIDriver.h"

namespace {

class Ring : public CircularInstrumentView {
public:
    using CircularInstrumentView::CircularInstrumentView;
    float rotationFactor() const override { return factor; }
    bool showsMessageLabel() const override { return true; }
    void updateLayers() override { ++layerUpdates; }
    float factor = 1;
    int layerUpdates = 0;
};

class CircularInstrumentViewTest : public InstrumentTest {
protected:
    CircularInstrumentViewTest()
    {
        ring = make<Ring>(CGRectMake(0, 0, 320, 320));
        harness.window()->addSubview(ring);
    }

    Ref<Ring> ring;
};

TEST_F(CircularInstrumentViewTest, TheRingIsBroughtOnceIntoAFullTurn)
{
    const float cases[][2] = {{370, 10}, {-10, 350}, {720, 360}, {0, 0}, {359.5f, 359.5f}};
    for (const auto& c : cases) {
        ring->setRingAngle(c[0]);
        EXPECT_FLOAT_EQ(ring->ringAngle(), c[1]) << c[0];
    }
}

TEST_F(CircularInstrumentViewTest, TheDifferenceToTheBearingLiesWithinHalfATurn)
{
    // Straight north or south of the aircraft, so the bearing is exact.
    fly({.latitude = 0, .longitude = 0});
    struct Case {
        float ring;
        double latitude;  // of the waypoint
        float expected;
    } cases[] = {
        {350, 1, 10}, {10, 1, -10}, {0, -1, -180}, {180, 1, -180}, {190, 1, 170}, {0, 1, 0},
    };
    for (const Case& c : cases) {
        ring->setWaypoint(waypoint("WPT", "Point", c.latitude, 0));
        ring->setRingAngle(c.ring);
        EXPECT_FLOAT_EQ(ring->differentialAngle(), c.expected) << c.ring << " to " << ring->angleToReference();
    }
}

TEST_F(CircularInstrumentViewTest, NavigationNeedsAGoodFixAndAWaypointWithinFiveHundredMiles)
{
    struct Case {
        double accuracy, waypointLatitude;
        bool valid;
    } cases[] = {
        {10, 47.5, true},
        {4999, 47.5, true},
        {5000, 47.5, false},
        {10, 46.5 + 926.0 / 111.2, false},  // 926 km north
        {10, 46.5 + 920.0 / 111.2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.accuracy);
        fly({.horizontalAccuracy = c.accuracy});
        ring->setWaypoint(waypoint("N", "North", c.waypointLatitude, 6.6));
        EXPECT_EQ(ring->navIsValid(), c.valid);
        EXPECT_EQ(ring->angleToReference(), 0);  // due north, or nothing
        EXPECT_EQ(text(ring->poiDistance()) == "--", !c.valid);
    }
    fly({.horizontalAccuracy = 10});
    ring->setWaypoint(waypoint("E", "East", 46.5, 7.6));
    EXPECT_EQ(ring->angleToReference(), 89);  // whole degrees, truncated
    EXPECT_EQ(text(ring->poiName()), "E");
    EXPECT_EQ(text(ring->poiFullName()), "East");
    ring->setWaypoint(nullptr);  // ignored
    EXPECT_EQ(text(ring->poiName()), "E");
}

TEST_F(CircularInstrumentViewTest, TapsInTheBottomQuarterStepTheRingWithoutManualMode)
{
    ring->setRingAngle(100);
    for (float factor : {1.0f, -1.0f}) {
        ring->factor = factor;
        const float start = ring->ringAngle();
        UIDriver::touchUp(UIDriver::touchDown(ring.get(), {{40, 300}}));  // left half: + factor
        EXPECT_FLOAT_EQ(ring->ringAngle(), start + factor);
        UIDriver::touchUp(UIDriver::touchDown(ring.get(), {{280, 300}}));  // right half: − factor
        UIDriver::touchUp(UIDriver::touchDown(ring.get(), {{280, 300}}));
        EXPECT_FLOAT_EQ(ring->ringAngle(), start - factor);
        EXPECT_FALSE(ring->manualMode());
    }
}

TEST_F(CircularInstrumentViewTest, DragsTurnTheRingHalfADegreePerPointAndManualModeEndsHalfASecondLater)
{
    // Seconds pass here: the manager starts its thread, in step with the clock.
    sensors.start();
    ring->setRingAngle(100);
    ASSERT_TRUE(UIDriver::drag(ring.get(), {280, 200}, {280, 160}));  // right half, 40 up
    EXPECT_FLOAT_EQ(ring->ringAngle(), 120);
    EXPECT_TRUE(ring->manualMode());
    EXPECT_GT(ring->layerUpdates, 0);
    EXPECT_EQ(ring->backgroundLayer(), nullptr);

    sensors.run(0.25);
    ASSERT_TRUE(UIDriver::drag(ring.get(), {40, 200}, {40, 160}));  // left half turns the other way
    EXPECT_FLOAT_EQ(ring->ringAngle(), 100);
    sensors.run(0.375);  // the first drag's end would have come by now
    EXPECT_TRUE(ring->manualMode());
    sensors.run(0.25);
    EXPECT_FALSE(ring->manualMode());

    // The message bubble shows the radial and goes 2 s after the last message.
    ASSERT_NE(ring->informationLayer(), nullptr);
    EXPECT_EQ(ring->informationLayer()->superlayer(), ring->layer());
    EXPECT_EQ(ring->informationLayer()->theLabel(), "RADIAL 100");
    sensors.run(2.0);
    EXPECT_EQ(ring->informationLayer()->superlayer(), nullptr);
}

TEST_F(CircularInstrumentViewTest, ACancelledTouchEndsManualModeAtOnce)
{
    UITouchSet touches = UIDriver::touchDown(ring.get(), {{200, 100}});
    EXPECT_TRUE(ring->manualMode());
    UIDriver::touchCancel(touches);
    EXPECT_FALSE(ring->manualMode());
}

}  // namespace
