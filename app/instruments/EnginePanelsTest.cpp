#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "app/instruments/EngineMFLayer.h"
#include "app/instruments/EngineRPMLayer.h"
#include "app/instruments/EngineReadings.h"
#include "app/instruments/FuelTanksLayer.h"
#include "app/instruments/GaugeManager.h"

namespace {

using EngineParams = SensorsState::EngineParams;

// Both panels and the tank strip registered in one manager, fed as the pages feed them.
class EnginePanelsTest : public ::testing::Test {
public:
    EnginePanelsTest()
        : manager(makeRef<GaugeManager>()), tanks(FuelTanksLayer::createLayer()), mf(EngineMFLayer::createLayer()),
          rpm(EngineRPMLayer::createLayer())
    {
        tanks->registerInManager(manager.get());
        mf->registerInManager(manager.get());
        rpm->registerInManager(manager.get());
    }

    void feed(const EngineParams& ep)
    {
        for (const auto& reading : EngineReadings::manifoldPage(ep))
            manager->setGaugeValue(reading.value, reading.key);
        for (const auto& reading : EngineReadings::rpmPage(ep))
            manager->setGaugeValue(reading.value, reading.key);
    }

    Ref<GaugeManager> manager;
    Ref<FuelTanksLayer> tanks;
    Ref<EngineMFLayer> mf;
    Ref<EngineRPMLayer> rpm;
};

// Each value of the record, alone, moves its own gauge: a swapped key or
// field shows up as the wrong gauge moving.
TEST_F(EnginePanelsTest, EachRecordValueReachesItsGauge)
{
    struct Case {
        const char* field;
        double EngineParams::*member;
        double value;
        std::function<double(const EnginePanelsTest&)> shown;
    };
    const Case cases[] = {
        {"fuelTank1", &EngineParams::fuelTank1, 1.0, [](auto& t) { return t.tanks->rightBarRect().size.width; }},
        {"fuelTank2", &EngineParams::fuelTank2, 1.0, [](auto& t) { return t.tanks->leftBarRect().size.width; }},
        {"manifoldPressure", &EngineParams::manifoldPressure, 40,
         [](auto& t) { return AbstractLayer::layerRotation(t.mf->manFFLayer()->manifoldNeedle()); }},
        {"fuelFlow", &EngineParams::fuelFlow, 10,
         [](auto& t) { return AbstractLayer::layerRotation(t.mf->manFFLayer()->fuelFlowNeedle()); }},
        {"oilPressure", &EngineParams::oilPressure, 100, [](auto& t) { return t.mf->oilPressure()->barRect().size.height; }},
        {"oilTemp", &EngineParams::oilTemp, 280, [](auto& t) { return t.mf->oilTemperature()->barRect().size.height; }},
        {"CHT", &EngineParams::CHT, 700, [](auto& t) { return t.mf->cylinderHeadTemperature()->barRect().size.height; }},
        {"EGT", &EngineParams::EGT, 1700, [](auto& t) { return t.mf->exhaustGazTemperature()->barRect().size.height; }},
        {"fuelPressure", &EngineParams::fuelPressure, 100, [](auto& t) { return t.rpm->fuelPressure()->barRect().size.height; }},
        {"batteryAmps", &EngineParams::batteryAmps, 50, [](auto& t) { return t.rpm->batAmp()->barRect().size.height; }},
        {"batteryVolts", &EngineParams::batteryVolts, 16, [](auto& t) { return t.rpm->batVolts()->barRect().size.height; }},
        {"engineRpm", &EngineParams::engineRpm, 3500, [](auto& t) { return t.rpm->rpmLayer()->sectorSweepDegrees(); }},
    };
    EngineParams idle;
    idle.isValid = true;
    // The gauges at rest: empty bars and tanks, needles at their low ends.
    idle.batteryAmps = -50;
    idle.batteryVolts = 8;
    idle.oilTemp = 40;
    idle.CHT = 100;
    idle.EGT = 800;
    idle.manifoldPressure = 10;
    idle.fuelFlow = 40;
    feed(idle);
    std::vector<double> rest;
    for (const Case& c : cases)
        rest.push_back(c.shown(*this));
    for (std::size_t moved = 0; moved < std::size(cases); ++moved) {
        EngineParams ep = idle;
        ep.*cases[moved].member = cases[moved].value;
        feed(ep);
        for (std::size_t i = 0; i < std::size(cases); ++i)
            if (i == moved)
                EXPECT_NE(cases[i].shown(*this), rest[i]) << cases[moved].field << " did not reach its gauge";
            else
                EXPECT_EQ(cases[i].shown(*this), rest[i]) << cases[moved].field << " moved " << cases[i].field;
        feed(idle);
    }
}

TEST_F(EnginePanelsTest, WithoutASourceEveryGaugeReadsDashAndNoLightWarns)
{
    EngineParams filled;
    filled.isValid = true;
    filled.fuelTank1 = filled.fuelTank2 = 0.01;
    filled.engineRpm = 2400;
    filled.manifoldPressure = 23;
    filled.fuelFlow = 9;
    filled.batteryVolts = 2;
    feed(filled);
    ASSERT_EQ(tanks->gaugeWarning()->mode(), 1);
    ASSERT_EQ(rpm->batVolts()->gaugeWarning()->mode(), 2);

    EngineParams lost = filled;
    lost.isValid = false;
    feed(lost);
    EXPECT_EQ(rpm->rpmLayer()->rpmValue()->string(), "-");
    EXPECT_EQ(mf->manFFLayer()->manValue()->string(), "-");
    EXPECT_EQ(mf->manFFLayer()->ffValue()->string(), "-");
    EXPECT_FALSE(tanks->leftNoValueLabel()->isHidden());
    EXPECT_FALSE(tanks->rightNoValueLabel()->isHidden());
    EXPECT_EQ(tanks->gaugeWarning()->mode(), 0);
    for (CircleAndArcsGauge* panel : {static_cast<CircleAndArcsGauge*>(mf.get()), static_cast<CircleAndArcsGauge*>(rpm.get())})
        for (ArcGaugeLayer* corner : {panel->topLeft(), panel->bottomLeft(), panel->topRight(), panel->bottomRight()}) {
            EXPECT_FALSE(corner->noValueLabel()->isHidden());
            EXPECT_EQ(corner->barRect().size.height, 0);
            EXPECT_EQ(corner->gaugeWarning()->mode(), 0);
        }
}

TEST_F(EnginePanelsTest, ReturnFlowAndAuxiliaryTemperatureNeverShowAReading)
{
    EngineParams ep;
    ep.isValid = true;
    ep.fuelPressure = 40;
    feed(ep);
    EXPECT_FALSE(rpm->fuelReturn()->noValueLabel()->isHidden());
    EXPECT_FALSE(rpm->fuelReturn()->hasValue());
    EXPECT_EQ(rpm->bottomValue()->string(), "-");
    EXPECT_EQ(rpm->bottomLabel()->string(), "AUX");
    manager->setGaugeValue(21, "aux-temp");
    EXPECT_EQ(rpm->bottomValue()->string(), "-");
    EXPECT_TRUE(rpm->fuelPressure()->noValueLabel()->isHidden());
}

TEST_F(EnginePanelsTest, CornersCarryTheirRangesAndCaptions)
{
    struct Case {
        ArcGaugeLayer* corner;
        const char* low;
        const char* high;
        const char* caption;
    };
    const Case cases[] = {
        {mf->topLeft(), "0", "100", "PSI"},        {mf->bottomLeft(), "40", "280", "TEMP"},
        {mf->topRight(), "100", "700", "CHT"},     {mf->bottomRight(), "800", "1700", "EGT"},
        {rpm->topLeft(), "0", "100", "PSI"},       {rpm->bottomLeft(), "0", "20", "RTN"},
        {rpm->topRight(), "-50", "50", "AMP"},     {rpm->bottomRight(), "8", "16", "VOLT"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.corner->lowValue()->string(), c.low) << c.caption;
        EXPECT_EQ(c.corner->highValue()->string(), c.high) << c.caption;
        EXPECT_EQ(c.corner->gaugeWarning()->label()->string(), c.caption);
        // Corners sit in their own corner of the panel.
        const CGRect frame = c.corner->frame();
        const bool right = c.corner->mode() >= 2, bottom = c.corner->mode() % 2 == 1;
        EXPECT_EQ(right ? CGRectGetMaxX(frame) : frame.origin.x, right ? 512 : 0) << c.caption;
        EXPECT_EQ(bottom ? CGRectGetMaxY(frame) : frame.origin.y, bottom ? 380 : 0) << c.caption;
    }
}

} // namespace
