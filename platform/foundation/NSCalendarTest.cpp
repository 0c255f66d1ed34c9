#include "platform/foundation/NSCalendar.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

constexpr unsigned kAll = NSCalendarUnitYear | NSCalendarUnitMonth | NSCalendarUnitDay | NSCalendarUnitHour |
                          NSCalendarUnitMinute | NSCalendarUnitSecond | NSCalendarUnitWeekday;

TEST(NSCalendarTest, ComponentsAtAnOffsetFromUtc)
{
    Ref<NSCalendar> calendar = NSCalendar::calendarWithIdentifier(NSCalendarIdentifierGregorian);
    ASSERT_TRUE(calendar);
    struct Case {
        double seconds;
        long offset;
        long year, month, day, hour, minute, second, weekday;
    };
    const Case cases[] = {
        {1367658300, 0, 2013, 5, 4, 9, 5, 0, 7},         // a Saturday
        {1367658300, 15 * 3600, 2013, 5, 5, 0, 5, 0, 1},  // the next day further east
        {1356998400, -3600, 2012, 12, 31, 23, 0, 0, 2},   // New Year seen from the west
        {951782400, 0, 2000, 2, 29, 0, 0, 0, 3},
        {-86400, 0, 1969, 12, 31, 0, 0, 0, 4},
        {253402300799, 0, 9999, 12, 31, 23, 59, 59, 6},
    };
    for (const Case& c : cases) {
        calendar->setTimeZone(NSTimeZone::timeZoneForSecondsFromGMT(c.offset));
        const Ref<NSDate> date = NSDate::dateWithTimeIntervalSince1970(c.seconds);
        const Ref<NSDateComponents> parts = calendar->components(kAll, date.get());
        EXPECT_EQ(parts->year, c.year) << c.seconds;
        EXPECT_EQ(parts->month, c.month) << c.seconds;
        EXPECT_EQ(parts->day, c.day) << c.seconds;
        EXPECT_EQ(parts->hour, c.hour) << c.seconds;
        EXPECT_EQ(parts->minute, c.minute) << c.seconds;
        EXPECT_EQ(parts->second, c.second) << c.seconds;
        EXPECT_EQ(parts->weekday, c.weekday) << c.seconds;
        EXPECT_EQ(calendar->dateFromComponents(parts.get())->timeIntervalSince1970(), c.seconds);
    }
}

TEST(NSCalendarTest, OnlyTheAskedUnitsAreFilledAndOnlyGregorianExists)
{
    Ref<NSCalendar> calendar = NSCalendar::calendarWithIdentifier(NSCalendarIdentifierGregorian);
    calendar->setTimeZone(NSTimeZone::timeZoneForSecondsFromGMT(0));
    const Ref<NSDateComponents> parts =
        calendar->components(NSCalendarUnitYear | NSCalendarUnitMonth, NSDate::dateWithTimeIntervalSince1970(0).get());
    EXPECT_EQ(parts->year, 1970);
    EXPECT_EQ(parts->month, 1);
    EXPECT_EQ(parts->day, NSDateComponentUndefined);
    EXPECT_EQ(parts->hour, NSDateComponentUndefined);
    EXPECT_FALSE(NSCalendar::calendarWithIdentifier("buddhist"));
}

TEST(NSCalendarTest, TimeZonesByOffsetByAbbreviationAndTheSystemsOwn)
{
    const Ref<NSDate> date = NSDate::dateWithTimeIntervalSince1970(1367658760);
    EXPECT_EQ(NSTimeZone::timeZoneForSecondsFromGMT(-12600)->secondsFromGMTForDate(date.get()), -12600);
    EXPECT_EQ(NSTimeZone::timeZoneWithAbbreviation("UTC")->secondsFromGMTForDate(date.get()), 0);
    EXPECT_EQ(NSTimeZone::timeZoneWithAbbreviation("GMT")->secondsFromGMTForDate(date.get()), 0);
    EXPECT_FALSE(NSTimeZone::timeZoneWithAbbreviation("CEST"));
    // The system's zone agrees with the C library's local time.
    const std::time_t moment = 1367658760;
    std::tm local{};
    ASSERT_TRUE(localtime_r(&moment, &local));
    EXPECT_EQ(NSTimeZone::systemTimeZone()->secondsFromGMTForDate(date.get()), local.tm_gmtoff);
}

}  // namespace
