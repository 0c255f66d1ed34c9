#include "app/common/IdleTimerRefCount.h"

#include <gtest/gtest.h>

#include "platform/ui/UIApplication.h"

namespace {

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
