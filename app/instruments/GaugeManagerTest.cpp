#include "app/instruments/GaugeManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"

namespace {

// Records what reaches it.
class RecordingGauge : public AbstractGauge {
public:
    void setGaugeValue(float value, const std::string& key) override { received.emplace_back(key, value); }
    void setupGauge() override { ++setups; }

    std::vector<std::pair<std::string, float>> received;
    int setups = 0;
};

using Received = std::vector<std::pair<std::string, float>>;

TEST(AbstractGaugeTest, RangesFallBackToTheirDefaults)
{
    struct Case {
        float totalMin, totalMax, normalMin, normalMax;
        float minValue, maxValue, normalOperationMinValue, normalOperationMaxValue;
    };
    const Case cases[] = {
        {10, 40, 15, 30, 10, 40, 15, 30},
        {50, 50, 10, 20, 0, 100, 10, 20},   // an empty total range is 0..100
        {40, 10, 10, 20, 0, 100, 10, 20},   // so is a reversed one
        {10, 40, 5, 30, 10, 40, 10, 40},    // a normal range leaving the total one is the total one
        {10, 40, 15, 45, 10, 40, 10, 40},
        {10, 40, 30, 15, 10, 40, 10, 40},
        {-50, 50, -50, 50, -50, 50, -50, 50},
    };
    for (const Case& c : cases) {
        RecordingGauge gauge;
        gauge.setTotalOperationRangeMin(c.totalMin, c.totalMax);
        gauge.setNormalOperationRangeMin(c.normalMin, c.normalMax);
        EXPECT_EQ(gauge.minValue(), c.minValue) << c.totalMin << ".." << c.totalMax;
        EXPECT_EQ(gauge.maxValue(), c.maxValue) << c.totalMin << ".." << c.totalMax;
        EXPECT_EQ(gauge.normalOperationMinValue(), c.normalOperationMinValue) << c.normalMin << ".." << c.normalMax;
        EXPECT_EQ(gauge.normalOperationMaxValue(), c.normalOperationMaxValue) << c.normalMin << ".." << c.normalMax;
    }
}

TEST(AbstractGaugeTest, PercentIsLimitedToTheRange)
{
    RecordingGauge gauge;
    gauge.setTotalOperationRangeMin(10, 40);
    const std::pair<float, float> cases[] = {{25, 0.5f}, {10, 0}, {40, 1}, {-5, 0}, {400, 1}, {17.5f, 0.25f},
                                             {NAN, 0}};
    for (const auto& [value, percent] : cases)
        EXPECT_FLOAT_EQ(gauge.currentValueToPercent(value), percent) << value;
}

TEST(AbstractGaugeTest, FitToWidthScalesBothWaysFromTheIdentity)
{
    RecordingGauge gauge;
    gauge.setFrame(CGRectMake(0, 0, 512, 380));
    gauge.setAffineTransform(CGAffineTransformMakeRotation(1));
    gauge.fitToWidth(320);
    const CGAffineTransform t = gauge.affineTransform();
    EXPECT_DOUBLE_EQ(t.a, 0.625);
    EXPECT_DOUBLE_EQ(t.d, 0.625);
    EXPECT_EQ(t.b, 0);
    EXPECT_EQ(t.c, 0);
}

TEST(GaugeManagerTest, ValuesReachTheGaugeRegisteredUnderTheirKeyWithTheKey)
{
    Ref<GaugeManager> manager = makeRef<GaugeManager>();
    Ref<RecordingGauge> both = AbstractGauge::createGaugeWithID<RecordingGauge>("left", manager.get(), 30, 20);
    both->registerInGaugeManager(manager.get(), "right");
    EXPECT_EQ(both->setups, 1);
    EXPECT_EQ(both->frame().size.width, 30);
    EXPECT_EQ(manager->gaugeForKey("left"), both.get());

    manager->setGaugeValue(1, "left");
    manager->setGaugeValue(2, "right");
    manager->setGaugeValue(3, "nobody");
    EXPECT_EQ(both->received, (Received{{"left", 1}, {"right", 2}}));
}

TEST(GaugeManagerTest, ALaterRegistrationReplacesTheEarlierAndTheManagerKeepsItsGauges)
{
    Ref<GaugeManager> manager = makeRef<GaugeManager>();
    Ref<RecordingGauge> first = makeRef<RecordingGauge>();
    manager->registerGauge(first.get(), "rpm");
    RecordingGauge* second = new RecordingGauge;
    manager->registerGauge(second, "rpm");
    manager->registerGauge(nullptr, "rpm");
    manager->setGaugeValue(2400, "rpm");
    EXPECT_TRUE(first->received.empty());
    EXPECT_EQ(second->received, (Received{{"rpm", 2400}}));
}

TEST(GaugeManagerTest, DictionaryValuesGoOutAsSinglePrecisionAndOtherKindsAreSkipped)
{
    Ref<GaugeManager> manager = makeRef<GaugeManager>();
    Ref<RecordingGauge> gauge = makeRef<RecordingGauge>();
    for (const char* key : {"cht", "egt", "text"})
        manager->registerGauge(gauge.get(), key);
    Ref<NSMutableDictionary> values = NSMutableDictionary::dictionaryWithCapacity(4);
    values->setObject(NSNumber::numberWithDouble(350.123456789), NSString::stringWithUTF8String("cht"));
    values->setObject(NSString::stringWithUTF8String("1200"), NSString::stringWithUTF8String("text"));
    values->setObject(NSNumber::numberWithDouble(1250), NSString::stringWithUTF8String("egt"));
    values->setObject(NSNumber::numberWithDouble(5), NSString::stringWithUTF8String("unknown"));
    manager->setGaugesValues(values.get());
    EXPECT_EQ(gauge->received, (Received{{"cht", 350.123456789f}, {"egt", 1250}}));
    manager->setGaugesValues(nullptr);
    EXPECT_EQ(gauge->received.size(), 2u);
}

} // namespace
