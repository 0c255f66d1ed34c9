// Renders the envelope chart with the points inside and outside the
// envelope into the build folder's "snapshots" (aircraft-envelope-*.png), for
// a person to look at, and checks the layout and the colours on them.
#include "pelindor/aircraft/EnvelopePlotter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "pelindor/aircraft/AircraftTestSupport.h"
#include "pelindor/aircraft/WBCalculation.h"
#include "platform/graphics/CGImage.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/draw/BaseImage.h"
#include "qlx/testing/BaseStringText.h"

namespace {

struct Pixel {
    int r, g, b, a;
};

class EnvelopePlotterTest : public ::testing::Test {
protected:
    void make(double arm1, double arm2, double weight1, double weight2)
    {
        units = BaseRef<UnitsAircraftProfile>::adopt(new UnitsAircraftProfile());
        units->writeDefaults(true);
        profile = BaseRef<WBAircraftProfile>::adopt(new WBAircraftProfile(true));
        fillCompleteProfile(profile.get());
        setNumber(profile.get(), "WB.limits.envelope.1.arm", arm1);
        setNumber(profile.get(), "WB.limits.envelope.2.arm", arm1);
        setNumber(profile.get(), "WB.limits.envelope.3.arm", arm2);
        setNumber(profile.get(), "WB.limits.envelope.4.arm", arm2);
        setNumber(profile.get(), "WB.limits.envelope.1.weight", weight1);
        setNumber(profile.get(), "WB.limits.envelope.4.weight", weight1);
        setNumber(profile.get(), "WB.limits.envelope.2.weight", weight2 - 100);
        setNumber(profile.get(), "WB.limits.envelope.3.weight", weight2);
        profile->setUnitsProfile(units.get());
        calc = BaseRef<WBCalculation>::adopt(new WBCalculation(profile.get(), units.get()));
    }
    void load(const char* keyPath, double value)
    {
        auto* number = new BaseNumber(value);
        (void)calc->setValueForKeyPath(number, baseString(keyPath), nullptr, 1);
        BaseObject::release(number);
    }
    // The pixel at (x, y) counted from the picture's lower left corner.
    static Pixel pixel(BaseImage* image, float x, float y)
    {
        uint32_t bytesPerRow = 0, bytesPerPixel = 0, width = 0, height = 0;
        const uint8_t* pixels = image->pixels(&bytesPerRow, &bytesPerPixel, &width, &height);
        const auto row = static_cast<uint32_t>(image->height() - 1 - static_cast<int>(y));
        const uint8_t* p = pixels + row * bytesPerRow + static_cast<uint32_t>(x) * bytesPerPixel;
        return {p[0], p[1], p[2], p[3]};
    }
    static void write(BaseImage* image, const std::string& name)
    {
        std::filesystem::create_directories(PELINDOR_SNAPSHOT_DIR);
        EXPECT_TRUE(CGImageWritePNG(image->cgImage(), std::string(PELINDOR_SNAPSHOT_DIR) + "/" + name));
    }

    BaseAutoreleasePool pool;
    BaseRef<UnitsAircraftProfile> units;
    BaseRef<WBAircraftProfile> profile;
    BaseRef<WBCalculation> calc;
};

TEST_F(EnvelopePlotterTest, PointsInsideTheEnvelope)
{
    make(80, 130, 500, 1000);
    load("WB.weightsLocations.1_seats.0.0.weight", 80);
    load("WB.weightsLocations.2_fuel.0.volume", 72.1);
    auto plotter = BaseRef<EnvelopePlotter>::adopt(new EnvelopePlotter(calc.get(), 1, 3, 50));
    BaseImage* image = plotter->renderImage(true);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width(), 295u);
    EXPECT_EQ(image->height(), 300u);
    // 80 to 130 cm in steps of 3 (16 steps, not more than 16): from 79.4 with
    // the margin, widened to whole steps, 78 to 132.
    EXPECT_EQ(plotter->armStep(), 3);
    EXPECT_DOUBLE_EQ(plotter->armMin(), 78);
    EXPECT_DOUBLE_EQ(plotter->armRange(), 54);

    // Inside the envelope away from the marks and lines: the envelope colour.
    const float x = plotter->xForArm(125.5), y = plotter->yForWeight(520.5);
    const Pixel fill = pixel(image, x, y);
    EXPECT_NEAR(fill.r, 247, 2);
    EXPECT_NEAR(fill.g, 237, 2);
    EXPECT_NEAR(fill.b, 210, 2);
    // The take-off square is blue, the zero-fuel cross red.
    const Pixel takeOff = pixel(image, plotter->xForArm(calc->takeOffArm()), plotter->yForWeight(calc->takeOffWeight()));
    EXPECT_GT(takeOff.b, 200);
    EXPECT_LT(takeOff.r, 60);
    const Pixel zeroFuel =
        pixel(image, plotter->xForArm(calc->zeroFuelArm()), plotter->yForWeight(calc->zeroFuelWeight()));
    EXPECT_GT(zeroFuel.r, 200);
    EXPECT_LT(zeroFuel.b, 60);
    write(image, "aircraft-envelope-inside.png");
}

TEST_F(EnvelopePlotterTest, PointOutsideWidensTheChart)
{
    make(80, 130, 500, 1000);
    load("WB.weightsLocations.3_baggage.0.weight", 300);
    auto plotter = BaseRef<EnvelopePlotter>::adopt(new EnvelopePlotter(calc.get(), 2, 3, 50));
    BaseImage* image = plotter->renderImage(true);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width(), 590u);
    EXPECT_FALSE(calc->isTakeOffInsideEnvelope());
    EXPECT_GE(plotter->armMin() + plotter->armRange(), calc->takeOffArm());
    const Pixel outside = pixel(image, plotter->xForArm(calc->takeOffArm()), plotter->yForWeight(calc->takeOffWeight()));
    EXPECT_GT(outside.b, 200);
    write(image, "aircraft-envelope-outside.png");
}

TEST_F(EnvelopePlotterTest, WideArmRangeGetsThirteenCentimetreSteps)
{
    make(0, 200, 500, 1000);
    auto plotter = BaseRef<EnvelopePlotter>::adopt(new EnvelopePlotter(calc.get(), 1, 3, 50));
    ASSERT_NE(plotter->renderImage(false), nullptr);
    EXPECT_EQ(plotter->armStep(), 13);
    EXPECT_EQ(plotter->weightStep(), 50);
}

TEST_F(EnvelopePlotterTest, NoEnvelopeDrawsNothing)
{
    make(80, 130, 500, 1000);
    for (int i = 4; i >= 1; --i)
        (void)profile->setValueForKeyPath(nullptr, baseString(("WB.limits.envelope." + std::to_string(i)).c_str()),
                                          nullptr, 0);
    calc = BaseRef<WBCalculation>::adopt(new WBCalculation(profile.get(), units.get()));
    auto plotter = BaseRef<EnvelopePlotter>::adopt(new EnvelopePlotter(calc.get(), 1, 3, 50));
    BaseImage* image = plotter->renderImage(true);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(std::isnan(plotter->armRange()));
    EXPECT_EQ(pixel(image, 150, 150).a, 0);
}

} // namespace
