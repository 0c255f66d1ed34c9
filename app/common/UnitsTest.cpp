#include "app/common/Units.h"

#include <gtest/gtest.h>

#include <string>

#include "app/common/SettingKeys.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/testing/TemporaryFolder.h"

namespace {

void store(NSUserDefaults* defaults, const char* key, Ref<NSObject> value)
{
    defaults->setObject(std::move(value), NSString::stringWithUTF8String(key));
}

long long stored(NSUserDefaults* defaults, const char* key)
{
    Ref<NSObject> value = defaults->objectForKey(NSString::stringWithUTF8String(key).get());
    auto* number = dynamic_cast<NSNumber*>(value.get());
    return number ? number->longLongValue() : -1000;
}

class UnitsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The device's own defaults say otherwise everywhere: an answer that
        // reads them instead of the units' defaults shows.
        Ref<NSUserDefaults> device = NSUserDefaults::standardUserDefaults();
        for (const char* key : {SettingKeys::kUnitsKey, SettingKeys::kHeightUnitKey, SettingKeys::kRunwayUnitsKey,
                                SettingKeys::kPressureUnitKey})
            store(device.get(), key, NSNumber::numberWithLongLong(2));
        store(device.get(), SettingKeys::kAutoAdjustObsKey, NSNumber::numberWithBool(true));
        store(device.get(), SettingKeys::kDisableDisclaimerKey, NSNumber::numberWithBool(true));
    }

    TemporaryDevice device_;
    TemporaryFolder folder_;
    const std::string path_ = folder_.path() + "/units.plist";
    Ref<NSUserDefaults> defaults_ = NSUserDefaults::defaultsWithFile(path_);
    Units units_ {defaults_};
};

TEST_F(UnitsTest, EveryAnswerReadsItsOwnDefaultsAtEachCall)
{
    struct Case {
        const char* key;
        Ref<NSObject> value;
        double distance, speed, height, length, pressure;
        const char *distanceUnit, *speedUnit, *heightUnit, *pressureUnit;
    } cases[] = {
        {SettingKeys::kUnitsKey, nullptr, 1852.0, 1.9438445, 3.2808399, 3.2808399, 1.0, "nm", "kts", "ft", "hpa"},
        {SettingKeys::kUnitsKey, NSNumber::numberWithLongLong(1), 1609.344, 2.2374, 3.2808399, 3.2808399, 1.0, "sm",
         "mph", "ft", "hpa"},
        // A value that is no number reads as 0.
        {SettingKeys::kUnitsKey, NSString::stringWithUTF8String("2"), 1852.0, 1.9438445, 3.2808399, 3.2808399, 1.0,
         "nm", "kts", "ft", "hpa"},
        {SettingKeys::kHeightUnitKey, NSNumber::numberWithLongLong(1), 1852.0, 1.9438445, 1.0, 3.2808399, 1.0, "nm",
         "kts", "m", "hpa"},
        {SettingKeys::kRunwayUnitsKey, NSNumber::numberWithLongLong(1), 1852.0, 1.9438445, 1.0, 1.0, 1.0, "nm", "kts",
         "m", "hpa"},
        {SettingKeys::kPressureUnitKey, NSNumber::numberWithLongLong(1), 1852.0, 1.9438445, 1.0, 1.0, 0.0295300586467,
         "nm", "kts", "m", "in"},
    };
    for (const Case& c : cases) {
        store(defaults_.get(), c.key, c.value);
        const std::string label = std::string(c.key) + (c.value ? "=" + c.value->description() : " removed");
        EXPECT_EQ(units_.distanceFactor(), c.distance) << label;
        EXPECT_EQ(units_.speedFactor(), c.speed) << label;
        EXPECT_EQ(units_.heightFactor(), c.height) << label;
        EXPECT_EQ(units_.lengthFactor(), c.length) << label;
        EXPECT_EQ(units_.pressureFactor(), c.pressure) << label;
        EXPECT_EQ(units_.distanceUnit(), c.distanceUnit) << label;
        EXPECT_EQ(units_.speedUnit(), c.speedUnit) << label;
        EXPECT_EQ(units_.heightUnit(), c.heightUnit) << label;
        EXPECT_EQ(units_.pressureUnit(), c.pressureUnit) << label;
    }
    EXPECT_FALSE(units_.autoAdjustObs());
    EXPECT_TRUE(units_.showDisclaimer());
    store(defaults_.get(), SettingKeys::kAutoAdjustObsKey, NSNumber::numberWithBool(true));
    store(defaults_.get(), SettingKeys::kDisableDisclaimerKey, NSNumber::numberWithBool(true));
    EXPECT_TRUE(units_.autoAdjustObs());
    EXPECT_FALSE(units_.showDisclaimer());
    // The shared units follow the device's.
    EXPECT_EQ(Units::sharedUnits().distanceUnit(), "km");
}

TEST_F(UnitsTest, ShowingAChoiceOutOfRangeStoresTheFirstOneBack)
{
    const std::vector<std::string>& choices = Units::northMode();
    struct Case {
        long long stored;
        std::string shown;
        long long after;
    } cases[] = {{1, choices[1], 1}, {0, choices[0], 0}, {2, choices[0], 0}, {-1, choices[0], 0}};
    for (const Case& c : cases) {
        store(defaults_.get(), SettingKeys::kCompassModeKey, NSNumber::numberWithLongLong(c.stored));
        EXPECT_EQ(units_.getConstrainedValuesForArray(choices, SettingKeys::kCompassModeKey), c.shown) << c.stored;
        // The repair reaches the file, not only the defaults in memory.
        EXPECT_EQ(stored(NSUserDefaults::defaultsWithFile(path_).get(), SettingKeys::kCompassModeKey), c.after)
            << c.stored;
    }
    EXPECT_EQ(stored(NSUserDefaults::standardUserDefaults().get(), SettingKeys::kCompassModeKey), -1000)
        << "the device's defaults are left alone";

    // An empty list has nothing to show and repairs nothing.
    store(defaults_.get(), SettingKeys::kCompassModeKey, NSNumber::numberWithLongLong(7));
    EXPECT_EQ(units_.getConstrainedValuesForArray({}, SettingKeys::kCompassModeKey), "n/a");
    EXPECT_EQ(stored(defaults_.get(), SettingKeys::kCompassModeKey), 7);
}

}  // namespace
