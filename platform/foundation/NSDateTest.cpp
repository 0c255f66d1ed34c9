#include "platform/foundation/NSDate.h"

#include <gtest/gtest.h>

#include "platform/foundation/ManualClock.h"
#include "platform/foundation/PlatformClock.h"

namespace {

TEST(NSDateTest, DatesRelativeToNowReadTheInstalledClock)
{
    ManualClock clock(1700000000.5);
    PlatformClock::setCurrent(&clock);
    auto date = NSDate::dateWithTimeIntervalSinceNow(2.25);
    clock.advance(10);
    auto later = NSDate::dateWithTimeIntervalSinceNow(0);
    PlatformClock::setCurrent(nullptr);

    EXPECT_EQ(date->timeIntervalSince1970(), 1700000002.75);
    EXPECT_EQ(later->timeIntervalSince1970(), 1700000010.5);
}

TEST(NSDateTest, DatesOfTheSameInstantAreEqual)
{
    auto a = NSDate::dateWithTimeIntervalSince1970(86400.5);
    auto b = NSDate::dateWithTimeIntervalSince1970(86400.5);
    EXPECT_TRUE(a->isEqual(b.get()));
    EXPECT_EQ(a->hash(), b->hash());
    EXPECT_FALSE(a->isEqual(NSDate::dateWithTimeIntervalSince1970(86400.25).get()));
}

}  // namespace
