#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/instruments/ArcGaugeLayer.h"
#include "app/instruments/FuelTanksLayer.h"
#include "app/instruments/GaugeManager.h"
#include "app/instruments/ManFFLayer.h"
#include "app/instruments/RPMLayer.h"
#include "app/instruments/WarningLayer.h"
#include "platform/testing/TestBitmap.h"

namespace {

constexpr int kGrey = 0, kOrange = 1, kRed = 2;

double degrees(const CALayer* layer) { return AbstractLayer::layerRotation(layer) * 180 / M_PI; }

bool sameColour(const UIColor* a, const UIColor* b)
{
    return a->red() == b->red() && a->green() == b->green() && a->blue() == b->blue();
}

TEST(WarningLayerTest, TheSameModeAgainChangesNothing)
{
    Ref<WarningLayer> light = WarningLayer::layerWithSize(64, "PSI");
    ASSERT_EQ(light->mode(), kGrey);
    ASSERT_NE(light->warnLayer(), nullptr);
    EXPECT_EQ(light->label()->string(), "PSI");
    const std::size_t layers = light->sublayers().size();
    light->setWarnMode(kRed);
    UIImage* red = light->warnLayer()->contents();
    light->setWarnMode(kRed);
    EXPECT_EQ(light->warnLayer()->contents(), red);
    EXPECT_EQ(light->mode(), kRed);
    EXPECT_EQ(light->sublayers().size(), layers);
}

TEST(WarningLayerTest, ModesNameTheirLights)
{
    EXPECT_EQ(WarningLayer::imageFromWarnMode(2), "warn_light_red.png");
    EXPECT_EQ(WarningLayer::imageFromWarnMode(1), "warn_light_orange.png");
    EXPECT_EQ(WarningLayer::imageFromWarnMode(0), "warn_light_gray.png");
    EXPECT_EQ(WarningLayer::imageFromWarnMode(7), "warn_light_gray.png");
}

TEST(ArcGaugeLayerTest, BarAndLightFollowTheValue)
{
    Ref<ArcGaugeLayer> gauge = ArcGaugeLayer::createWithMode(0, "PSI", 0, 100);
    gauge->setGaugeWarning("PSI");
    EXPECT_EQ(gauge->highValue()->string(), "100");
    EXPECT_EQ(gauge->lowValue()->string(), "0");
    struct Case {
        float value;
        double barHeight;
        int light;
    };
    const Case cases[] = {
        {50, 73, kGrey}, {100, 146, kGrey}, {250, 146, kRed}, {0, 0, kGrey}, {-1, 0, kRed}, {25, 36.5, kGrey},
    };
    for (const Case& c : cases) {
        gauge->setGaugeValue(c.value, "ignored");
        EXPECT_DOUBLE_EQ(gauge->barRect().size.height, c.barHeight) << c.value;
        EXPECT_EQ(gauge->barRect().origin.y, 18) << c.value;
        EXPECT_EQ(gauge->gaugeWarning()->mode(), c.light) << c.value;
        EXPECT_TRUE(gauge->noValueLabel()->isHidden()) << c.value;
    }
}

TEST(ArcGaugeLayerTest, NoDataEmptiesTheBarAndReadsDashUntilAValueComes)
{
    Ref<ArcGaugeLayer> gauge = ArcGaugeLayer::createWithMode(3, "AMP", -50, 50);
    gauge->setGaugeWarning("AMP");
    EXPECT_EQ(gauge->highValue()->string(), "50");
    EXPECT_EQ(gauge->lowValue()->string(), "-50");
    gauge->setGaugeValue(80, "");
    ASSERT_EQ(gauge->gaugeWarning()->mode(), kRed);
    gauge->setGaugeValue(NAN, "");
    EXPECT_FALSE(gauge->hasValue());
    EXPECT_EQ(gauge->barRect().size.height, 0);
    EXPECT_FALSE(gauge->noValueLabel()->isHidden());
    EXPECT_EQ(gauge->noValueLabel()->string(), "-");
    EXPECT_EQ(gauge->gaugeWarning()->mode(), kGrey);
    // The value it held before must show again, though it equals the stored one.
    gauge->setGaugeValue(80, "");
    EXPECT_TRUE(gauge->noValueLabel()->isHidden());
    EXPECT_EQ(gauge->barRect().size.height, 146);
    EXPECT_EQ(gauge->gaugeWarning()->mode(), kRed);
}

TEST(ArcGaugeLayerTest, ASteadyValueCostsNoRedraw)
{
    Ref<ArcGaugeLayer> gauge = ArcGaugeLayer::createWithMode(1, "TEMP", 40, 280);
    gauge->setGaugeValue(120, "");
    TestBitmap bitmap(114, 180);
    gauge->gaugeContent()->drawInContext(bitmap.context());
    ASSERT_FALSE(gauge->gaugeContent()->needsDisplay());
    gauge->setGaugeValue(120, "");
    EXPECT_FALSE(gauge->gaugeContent()->needsDisplay());
    gauge->setGaugeValue(121, "");
    EXPECT_TRUE(gauge->gaugeContent()->needsDisplay());
}

TEST(RPMLayerTest, SectorColourAndSweepFollowTheSpeed)
{
    Ref<RPMLayer> rpm = RPMLayer::layerWithSize(304);
    EXPECT_EQ(rpm->rpmValue()->string(), "0");
    struct Case {
        float value;
        const char* text;
        double sweep;
        Ref<UIColor> colour;
    };
    const Case cases[] = {
        {400, "400", 260.0 * 400 / 3500, UIColor::colorWithRed(1, 0.5, 0, 1)},
        {2500, "2500", 260.0 * 2500 / 3500, UIColor::colorWithRed(0.3, 0.5, 1.0, 1)},
        {2501, "2501", 260.0 * 2501 / 3500, UIColor::colorWithRed(1, 0, 0, 1)},
        {5000, "5000", 260, UIColor::colorWithRed(1, 0, 0, 1)},
        {1234.9f, "1234", 260.0 * 1234 / 3500, UIColor::colorWithRed(0.3, 0.5, 1.0, 1)},
        {-20, "0", 0, UIColor::colorWithRed(1, 0.5, 0, 1)},
    };
    for (const Case& c : cases) {
        rpm->setGaugeValue(c.value, "rpm");
        EXPECT_EQ(rpm->rpmValue()->string(), c.text) << c.value;
        EXPECT_NEAR(rpm->sectorSweepDegrees(), c.sweep, 1e-4) << c.value;
        EXPECT_TRUE(sameColour(rpm->sectorColor().get(), c.colour.get())) << c.value;
    }
}

TEST(RPMLayerTest, NoDataReadsDashWithAnEmptySector)
{
    Ref<RPMLayer> rpm = RPMLayer::layerWithSize(304);
    rpm->setGaugeValue(NAN, "rpm");
    EXPECT_EQ(rpm->rpmValue()->string(), "-");
    EXPECT_EQ(rpm->sectorSweepDegrees(), 0);
    rpm->setGaugeValue(0, "rpm");
    EXPECT_EQ(rpm->rpmValue()->string(), "0");
}

TEST(ManFFLayerTest, NeedlesTurnOverTheRangeAndTextsShowTheValues)
{
    Ref<ManFFLayer> dial = ManFFLayer::layerWithSize(342);
    EXPECT_EQ(dial->manValue()->string(), "0 PSI");
    EXPECT_EQ(dial->ffValue()->string(), "20 Gal/h");
    EXPECT_EQ(dial->ffMinLabel()->string(), "5");
    EXPECT_EQ(dial->ffMaxLabel()->string(), "35");
    struct Case {
        const char* key;
        float value;
        const CALayer* (*needle)(const ManFFLayer*);
        CATextLayer* (*text)(const ManFFLayer*);
        double degrees;
        const char* shown;
    };
    auto man = [](const ManFFLayer* d) -> const CALayer* { return d->manifoldNeedle(); };
    auto ff = [](const ManFFLayer* d) -> const CALayer* { return d->fuelFlowNeedle(); };
    auto manText = [](const ManFFLayer* d) { return d->manValue(); };
    auto ffText = [](const ManFFLayer* d) { return d->ffValue(); };
    const Case cases[] = {
        {"manifold", 25, man, manText, 0, "25.0 PSI"},    {"manifold", 10, man, manText, -80, "10.0 PSI"},
        {"manifold", 4, man, manText, -80, "4.0 PSI"},    {"manifold", 40, man, manText, 80, "40.0 PSI"},
        {"manifold", 55.5f, man, manText, 80, "55.5 PSI"}, {"fuel-flow", 40, ff, ffText, -80, "40.0 Gal/h"},
        {"fuel-flow", 10, ff, ffText, 80, "10.0 Gal/h"},   {"fuel-flow", 17.5f, ff, ffText, 40, "17.5 Gal/h"},
    };
    for (const Case& c : cases) {
        dial->setGaugeValue(c.value, c.key);
        EXPECT_NEAR(degrees(c.needle(dial.get())), c.degrees, 1e-3) << c.key << " " << c.value;
        EXPECT_EQ(c.text(dial.get())->string(), c.shown) << c.key << " " << c.value;
    }
    // The other needle stays where its own value put it.
    EXPECT_NEAR(degrees(dial->manifoldNeedle()), 80, 1e-3);
    dial->setGaugeValue(30, "oil-pressure");
    EXPECT_EQ(dial->manValue()->string(), "55.5 PSI");
}

TEST(ManFFLayerTest, NoDataHidesTheNeedleAndReadsDash)
{
    Ref<ManFFLayer> dial = ManFFLayer::layerWithSize(342);
    dial->setGaugeValue(20, "fuel-flow");
    dial->setGaugeValue(NAN, "fuel-flow");
    EXPECT_EQ(dial->ffValue()->string(), "-");
    EXPECT_TRUE(dial->fuelFlowNeedle()->isHidden());
    EXPECT_FALSE(dial->manifoldNeedle()->isHidden());
    dial->setGaugeValue(20, "fuel-flow");
    EXPECT_EQ(dial->ffValue()->string(), "20.0 Gal/h");
    EXPECT_FALSE(dial->fuelFlowNeedle()->isHidden());
}

TEST(ManFFLayerTest, RegistersItselfUnderBothKeys)
{
    Ref<ManFFLayer> dial = ManFFLayer::layerWithSize(342);
    Ref<GaugeManager> manager = makeRef<GaugeManager>();
    dial->registerInManager(manager.get());
    EXPECT_EQ(manager->gaugeForKey("manifold"), dial.get());
    EXPECT_EQ(manager->gaugeForKey("fuel-flow"), dial.get());
}

TEST(FuelTanksLayerTest, LowFuelLightsOrangeOnlyWhenBothTanksHoldLittle)
{
    struct Case {
        float left, right;
        int light;
    };
    for (const Case& c : {Case{0.05f, 0.09f, kOrange}, Case{0.05f, 0.12f, kGrey}, Case{0.5f, 0, kGrey},
                          Case{0, 0, kOrange}, Case{NAN, 0.01f, kGrey}}) {
        Ref<FuelTanksLayer> tanks = FuelTanksLayer::createLayer();
        EXPECT_EQ(tanks->gaugeWarning()->mode(), kGrey);
        tanks->setGaugeValue(c.left, "left-tank");
        tanks->setGaugeValue(c.right, "right-tank");
        EXPECT_EQ(tanks->gaugeWarning()->mode(), c.light) << c.left << " + " << c.right;
    }
}

TEST(FuelTanksLayerTest, EachTankFillsItsOwnBarOutwardsFromTheCentre)
{
    Ref<FuelTanksLayer> tanks = FuelTanksLayer::createLayer();
    tanks->setGaugeValue(1.0f, "right-tank");
    tanks->setGaugeValue(0, "left-tank");
    EXPECT_EQ(tanks->rightBarRect().size.width, 185);
    EXPECT_EQ(tanks->rightBarRect().origin.x, 256 + 35);
    EXPECT_EQ(tanks->leftBarRect().size.width, 0);
    tanks->setGaugeValue(0.5f, "left-tank");
    EXPECT_EQ(tanks->leftBarRect().size.width, 92.5);
    EXPECT_EQ(CGRectGetMaxX(tanks->leftBarRect()), 256 - 35);
    EXPECT_EQ(tanks->leftBarRect().origin.y, 50 - 16);
    EXPECT_EQ(tanks->leftBarRect().size.height, 32);
    EXPECT_TRUE(tanks->leftNoValueLabel()->isHidden());
    tanks->setGaugeValue(NAN, "left-tank");
    EXPECT_EQ(tanks->leftBarRect().size.width, 0);
    EXPECT_FALSE(tanks->leftNoValueLabel()->isHidden());
    EXPECT_TRUE(tanks->rightNoValueLabel()->isHidden());
}

} // namespace
