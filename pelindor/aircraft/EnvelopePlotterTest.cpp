// Renders the envelope chart with the points inside and outside the
// envelope into the build folder's "snapshots" (aircraft-envelope-*.png), for
// a person to look at, and checks the layout and the colours on them.
#include "pelindor/aircraft/EnvelopePlotter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "pelindor/aircraft/AircraftTestSupport.h"
#include "pelindor/aircraft/WBCalculation.h"
#include "platform/graphics/CGImage.h"
#include "platform/testing/BuildFolders.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/draw/BaseDrawString.h"
#include "qlx/draw/BaseFont.h"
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
        EXPECT_TRUE(CGImageWritePNG(image->cgImage(), BuildFolders::snapshots() + "/" + name));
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

// Arm labels: every second grid line while the labels fit, fewer when they
// would touch; each box holds its whole text (measured as the labels are
// drawn) and stays inside the picture, and every label's ink lies in its box.
TEST_F(EnvelopePlotterTest, ArmLabelsFitApartAndInsideThePicture)
{
    struct Case {
        float scale;
        double arm1, arm2;
        int labelledEvery; // grid lines between two labels
    };
    for (const Case& c : {Case {1, 80, 130, 2}, Case {2, 80, 130, 2}, Case {1, 1000, 1050, 4}}) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << ", arm from " << c.arm1);
        make(c.arm1, c.arm2, 500, 1000);
        // The empty aircraft in the envelope, so that the envelope alone sets the range.
        setNumber(profile.get(), "WB.empty.arm", (c.arm1 + c.arm2) / 2);
        auto plotter = BaseRef<EnvelopePlotter>::adopt(new EnvelopePlotter(calc.get(), c.scale, 3, 50));
        BaseImage* image = plotter->renderImage(false);
        ASSERT_NE(image, nullptr);
        const auto& labels = plotter->armLabels();
        ASSERT_GE(labels.size(), 2u);
        EXPECT_FLOAT_EQ(labels.front().value, static_cast<float>(plotter->armMin()));
        BaseFont* font = BaseFont::helveticaFont(11 * c.scale);
        for (size_t k = 0; k < labels.size(); ++k) {
            const auto& label = labels[k];
            if (k > 0) {
                EXPECT_FLOAT_EQ(label.value - labels[k - 1].value, static_cast<float>(c.labelledEvery * 3));
                EXPECT_LT(labels[k - 1].x + labels[k - 1].width, label.x) << label.value;
            }
            auto* text = new BaseDrawString(baseString(std::to_string(static_cast<int>(label.value)).c_str()), font);
            EXPECT_GE(label.width, text->size().width) << label.value;
            BaseObject::release(text);
            EXPECT_GE(label.x, 0);
            EXPECT_LE(label.x + label.width, image->width()) << label.value;
        }
        // The text band of the arm labels, under the chart.
        const float bandTop = 35 * c.scale, bandBottom = bandTop - 14 * c.scale;
        std::vector<bool> labelHasInk(labels.size(), false);
        for (uint32_t x = 0; x < image->width(); ++x)
            for (float y = bandBottom; y < bandTop; ++y) {
                const Pixel p = pixel(image, static_cast<float>(x), y);
                if (p.a < 128 || p.r > 100)
                    continue;
                bool inBox = false;
                for (size_t k = 0; k < labels.size(); ++k)
                    if (x >= labels[k].x - 1 && x <= labels[k].x + labels[k].width) {
                        inBox = true;
                        labelHasInk[k] = true;
                    }
                EXPECT_TRUE(inBox) << "ink at column " << x << ", row " << y;
            }
        for (size_t k = 0; k < labels.size(); ++k)
            EXPECT_TRUE(labelHasInk[k]) << labels[k].value;
    }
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
