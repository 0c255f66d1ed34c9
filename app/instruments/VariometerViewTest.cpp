#include "app/instruments/VariometerView.h"

#include "app/instruments/InstrumentTestSupport.h"

namespace {

using VariometerViewTest = InstrumentTest;

TEST_F(VariometerViewTest, TheNeedleShowsTheClimbUpToFullScale)
{
    struct Case {
        int heightUnit;  // 0 feet, 1 metres
        double metresPerSecond;
        double needle;
        const char* dial;
    } cases[] = {
        {0, 2.54, -54, "ringVario"},  // 500 ft/min
        {0, 0, -90, "ringVario"},
        {0, -2.54, -126, "ringVario"},
        {0, 20, 54, "ringVario"},
        {1, 4, -18, "ringVarioM"},
        {1, 12, 54, "ringVarioM"},  // held at full scale
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.heightUnit << " " << c.metresPerSecond);
        setting("heightUnit", c.heightUnit);
        Ref<VariometerView> vario = make<VariometerView>();
        fly({.verticalSpeed = c.metresPerSecond});
        vario->setupLayers();
        EXPECT_NEAR(degrees(vario->varioNeedle()), normalised(c.needle), 0.05);
        EXPECT_EQ(vario->dialName(), c.dial);
        EXPECT_EQ(text(vario->poiDistance()), manager()->formattedVerticalSpeed(c.metresPerSecond));
        EXPECT_EQ(vario->setupView()->backgroundColor()->red(), 0);
    }
}

TEST_F(VariometerViewTest, AnInvalidRateOfClimbShowsAQuestionMarkOnDarkRed)
{
    Ref<VariometerView> vario = make<VariometerView>();
    fly({.verticalSpeed = 3, .rateOfClimbValid = false});
    vario->setupLayers();
    EXPECT_EQ(text(vario->poiDistance()), "?");
    EXPECT_EQ(vario->setupView()->backgroundColor()->red(), 0.35);
    EXPECT_NEAR(degrees(vario->varioNeedle()), normalised(-90), 0.05);
}

}  // namespace
