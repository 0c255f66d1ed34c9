#include "app/map/ApproachChartToggle.h"

#include <gtest/gtest.h>

#include "platform/ui/UIView.h"

namespace {

class ApproachChartToggleTest : public ::testing::Test {
protected:
    ApproachChartToggleTest() { parent->addSubview(map); }

    Ref<UIView> parent = makeRef<UIView>(CGRectMake(0, 0, 768, 1024));
    Ref<UIView> map = makeRef<UIView>(CGRectMake(0, 0, 768, 1024));
    int redraws = 0, updates = 0;
    ApproachChartToggle toggle {*map, [this] { ++redraws; }, [this] { ++updates; }};
};

TEST_F(ApproachChartToggleTest, AlternativesShowAButtonThatStepsThroughThem)
{
    toggle.setAltApproachCharts({"VAC", "IAC", "GND"}, "IAC");
    UIButton* button = toggle.button();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->superview(), parent.get()) << "over the map, in its parent";
    EXPECT_EQ(button->frame(), CGRectMake(5, 220, 60, 40));
    EXPECT_FALSE(button->isHidden());
    EXPECT_EQ(button->currentTitle()->text(), "IAC");
    EXPECT_EQ(toggle.chartIndex(), 1);

    // Each tap shows the next one, round to the first.
    for (const char* expected : {"GND", "VAC", "IAC"}) {
        button->sendActionsForControlEvents(UIControlEventTouchUpInside);
        EXPECT_EQ(button->currentTitle()->text(), expected);
    }
    EXPECT_EQ(redraws, 3);

    // The chart manager asks for a display update; none for a toggle without charts.
    toggle.updateDisplay();
    EXPECT_EQ(updates, 1);
    toggle.setAltApproachCharts({}, "");
    EXPECT_TRUE(button->isHidden());
    toggle.toggleApproachChart(nullptr);
    EXPECT_EQ(redraws, 3) << "nothing to step through";

    // The same button comes back for the next chart.
    toggle.setAltApproachCharts({"VAC"}, "VAC");
    EXPECT_EQ(toggle.button(), button);
    EXPECT_FALSE(button->isHidden());
}

}  // namespace
