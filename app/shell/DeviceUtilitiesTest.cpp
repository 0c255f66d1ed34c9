#include <gtest/gtest.h>

#include "app/shell/IdleTimerRefCount.h"
#include "app/shell/PhoneInfo.h"
#include "platform/ui/UIApplication.h"

namespace {

TEST(PhoneInfoTest, MachineNamesGiveTheirTypeExactly)
{
    const std::pair<const char*, int> cases[] = {
        {"i386", 1},      {"iPod1,1", 2},   {"iPod2,1", 2},   {"iPhone1,1", 3}, {"iPhone1,2", 4},
        {"iPhone2,1", 5}, {"iPhone3,1", 0}, {"iPod3,1", 0},   {"x86_64", 0},    {"iphone1,1", 0},
        {"i386 ", 0},     {"", 0},
    };
    for (const auto& [machine, type] : cases)
        EXPECT_EQ(PhoneInfo::deviceTypeForMachine(machine), type) << machine;
    EXPECT_EQ(PhoneInfo::mainPhoneInfo(), PhoneInfo::mainPhoneInfo());
}

class IdleTimerRefCountTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        IdleTimerRefCount::reset();
        UIApplication::sharedApplication()->setIdleTimerDisabled(false);
    }
    void TearDown() override { SetUp(); }
    static bool awake() { return UIApplication::sharedApplication()->isIdleTimerDisabled(); }
};

TEST_F(IdleTimerRefCountTest, SleepNotAllowedKeepsTheScreenAwakeWhateverThePills)
{
    IdleTimerRefCount::setAllowSleep(false);
    EXPECT_TRUE(awake());
    for (int i = 0; i < 3; ++i)
        IdleTimerRefCount::addPills();
    EXPECT_TRUE(awake());
    EXPECT_EQ(IdleTimerRefCount::count(), -3);
}

TEST_F(IdleTimerRefCountTest, TheLastRequestReleasedLetsTheDeviceSleepOnceAllowed)
{
    IdleTimerRefCount::setAllowSleep(true);
    EXPECT_FALSE(awake());
    IdleTimerRefCount::addCoffeine();
    IdleTimerRefCount::addCoffeine();
    EXPECT_TRUE(awake());
    IdleTimerRefCount::addPills();
    EXPECT_EQ(IdleTimerRefCount::count(), 1);
    EXPECT_TRUE(awake());
    IdleTimerRefCount::addPills();
    EXPECT_EQ(IdleTimerRefCount::count(), 0);
    EXPECT_FALSE(awake());
}

}  // namespace
