#include "app/shell/SettingsController.h"

#include <gtest/gtest.h>

#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"

namespace {

void store(const char* key, long long value)
{
    NSUserDefaults::standardUserDefaults()->setObject(NSNumber::numberWithLongLong(value),
                                                      NSString::stringWithUTF8String(key));
}

TEST(SettingsControllerTest, DistanceAndSpeedFollowTheUnitsSetting)
{
    TemporaryDevice device;
    struct Case {
        long long units;
        double distanceFactor, speedFactor;
        const char *distanceUnit, *speedUnit;
    } cases[] = {
        {0, 1852.0, 1.9438445, "nm", "kts"},
        {1, 1609.344, 2.2374, "sm", "mph"},
        {2, 1000.0, 3.6, "km", "km/h"},
        {7, 1852.0, 1.9438445, "nm", "kts"},
    };
    SettingsController* settings = SettingsController::sharedController();
    for (const Case& c : cases) {
        store(SettingsController::kUnitsKey, c.units);
        EXPECT_DOUBLE_EQ(settings->distanceFactor(), c.distanceFactor) << c.units;
        EXPECT_DOUBLE_EQ(settings->speedFactor(), c.speedFactor) << c.units;
        EXPECT_EQ(settings->distanceUnit(), c.distanceUnit) << c.units;
        EXPECT_EQ(settings->speedUnit(), c.speedUnit) << c.units;
    }
}

TEST(SettingsControllerTest, HeightRunwayAndPressureEachFollowTheirOwnSetting)
{
    TemporaryDevice device;
    SettingsController* settings = SettingsController::sharedController();
    // Defaults: feet, feet, hectopascals.
    EXPECT_DOUBLE_EQ(settings->heightFactor(), 3.2808399);
    EXPECT_EQ(settings->heightUnit(), "ft");
    EXPECT_DOUBLE_EQ(settings->lengthFactor(), 3.2808399);
    EXPECT_DOUBLE_EQ(settings->pressureFactor(), 1.0);
    EXPECT_EQ(settings->pressureUnit(), "hpa");
    EXPECT_FALSE(settings->autoAdjustObs());

    store(SettingsController::kHeightUnitKey, 1);
    EXPECT_DOUBLE_EQ(settings->heightFactor(), 1.0);
    EXPECT_EQ(settings->heightUnit(), "m");
    EXPECT_DOUBLE_EQ(settings->lengthFactor(), 3.2808399);

    store(SettingsController::kRunwayUnitsKey, 1);
    store(SettingsController::kPressureUnitKey, 1);
    store(SettingsController::kAutoAdjustObsKey, 1);
    EXPECT_DOUBLE_EQ(settings->lengthFactor(), 1.0);
    EXPECT_DOUBLE_EQ(settings->pressureFactor(), 0.0295300586467);
    EXPECT_EQ(settings->pressureUnit(), "in");
    EXPECT_TRUE(settings->autoAdjustObs());
}

TEST(SettingsControllerTest, AValueThatIsNoNumberReadsAsZero)
{
    TemporaryDevice device;
    NSUserDefaults::standardUserDefaults()->setObject(NSString::stringWithUTF8String("2"),
                                                      NSString::stringWithUTF8String(SettingsController::kUnitsKey));
    EXPECT_EQ(SettingsController::integerForKey(SettingsController::kUnitsKey), 0);
    EXPECT_EQ(SettingsController::sharedController()->distanceUnit(), "nm");
}

}  // namespace
