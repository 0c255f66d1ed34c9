/*
 * Checks BaseDate against the system's calendar functions, against fixed instants with known
 * texts, and against tables of edge cases. The tests build dates from seconds, calendar fields or
 * text and read them back in another of these forms, so that an error in one direction shows up in
 * the other. Several of them start from kSample, whose midnight lies 33 seconds earlier. The
 * fixture supplies the pool that owns the returned strings and dates, and it puts the system clock
 * back after each test, because the clock setting is shared by all dates.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDate.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/testing/BaseStringText.h"

namespace {

// 2013-01-17T00:00:33Z
constexpr double kSample = 1358380833.0;

class BaseDateTest : public ::testing::Test {
protected:
    // Runs even when an assertion has ended the test early, so a fixed clock cannot leak into the
    // tests that follow.
    void TearDown() override { BaseDate::setClock(nullptr); }
    BaseAutoreleasePool pool;
};

// Instants spread over the whole calendar range, with the boundaries and the
// leap-year corners added.
std::vector<int64_t> sampledInstants()
{
    // The end is one second before the distant future, so the samples stay inside the range for
    // which the calendar view is exact.
    const int64_t first = static_cast<int64_t>(BaseDate::kDistantPastSeconds);
    const int64_t last = static_cast<int64_t>(BaseDate::kDistantFutureSeconds) - 1;
    // The first three entries are the first second of the range, the last second of its first day
    // (86399) and the first second of its second day (86400). Around 1970, -1 and 0 straddle the
    // point where the sign changes.
    std::vector<int64_t> instants = {first, first + 86399, first + 86400, last, 0, -1, 86399, 951782400 /* 2000-02-29 */,
                                     951868800 /* 2000-03-01 */, -2203891200 /* 1900-03-01 */,
                                     4107542400 /* 2100-03-01 */, 4107542399 /* 2100-02-28 23:59:59 */};
    // A fixed seed makes the same instants come up in every run, so a failure can be repeated. The
    // seed must not be 0, because the shifts and XORs below would then give 0 forever.
    uint64_t state = 0x2545F4914F6CDD1Dull;
    const uint64_t span = static_cast<uint64_t>(last - first);
    for (int i = 0; i < 20000; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // The remainder lies between 0 and span - 1, so the sum stays at or after first and before
        // last.
        instants.push_back(first + static_cast<int64_t>(state % span));
    }
    return instants;
}

TEST_F(BaseDateTest, CalendarMatchesTheSystemOverTheWholeRange)
{
    for (int64_t instant : sampledInstants()) {
        time_t t = static_cast<time_t>(instant);
        tm expected {};
        // ASSERT ends the test at the first wrong instant, instead of reporting thousands of them;
        // the streamed instant tells which one it was.
        ASSERT_NE(gmtime_r(&t, &expected), nullptr);
        BaseDate date(static_cast<double>(instant));
        // A tm counts years from 1900 and months from 0, hence the + 1900 and + 1. Its weekday
        // already starts at 0 for Sunday, as in BaseDate.
        ASSERT_EQ(date.year(), expected.tm_year + 1900) << instant;
        ASSERT_EQ(date.month(), expected.tm_mon + 1) << instant;
        ASSERT_EQ(date.day(), expected.tm_mday) << instant;
        ASSERT_EQ(date.hour(), expected.tm_hour) << instant;
        ASSERT_EQ(date.minute(), expected.tm_min) << instant;
        ASSERT_EQ(date.second(), expected.tm_sec) << instant;
        ASSERT_EQ(date.weekday(), expected.tm_wday) << instant;

        // And back: the fields give the instant that timegm gives.
        BaseDate rebuilt(0.0);
        // The fields are taken from expected before timegm sees it below, since timegm may
        // normalise the structure it is given.
        rebuilt.setComponents(expected.tm_year + 1900, expected.tm_mon + 1, expected.tm_mday, expected.tm_hour,
                              expected.tm_min, expected.tm_sec);
        ASSERT_EQ(rebuilt.seconds(), static_cast<double>(timegm(&expected))) << instant;
    }
}

TEST_F(BaseDateTest, FixedPointsAndFractions)
{
    BaseDate* past = BaseDate::distantPast();
    EXPECT_EQ(past->seconds(), -11644473600.0);
    EXPECT_EQ(textOf(past->formatString(0)), "1601-01-01T00:00:00Z");
    EXPECT_EQ(past->weekday(), 1);  // a Monday
    EXPECT_EQ(textOf(BaseDate::distantFuture()->formatString(0)), "4001-01-01T00:00:00Z");
    EXPECT_EQ(BaseDate::distantFuture()->seconds(), 64092211200.0);

    // A quarter is exact in binary, also when added to kSample, so the milliseconds can be
    // compared for equality.
    BaseDate quarter(kSample + 0.25);
    EXPECT_EQ(quarter.second(), 33);
    EXPECT_EQ(quarter.millisecond(), 250);
    // Before 1970 the fraction still counts forward from the whole second.
    BaseDate beforeEpoch(-0.5);
    // The whole second is found by rounding down, not towards zero: -0.5 is second -1 plus a
    // fraction of 0.5, which gives 23:59:59 and 500 milliseconds.
    EXPECT_EQ(textOf(beforeEpoch.formatString(0)), "1969-12-31T23:59:59Z");
    EXPECT_EQ(beforeEpoch.millisecond(), 500);
    BaseDate almostNext(0.9999999999);
    // Milliseconds are truncated: 0.9999999999 times 1000 is 999.9999999, which gives 999 and does
    // not carry into the next second.
    EXPECT_EQ(almostNext.second(), 0);
    EXPECT_EQ(almostNext.millisecond(), 999);

    // Outside the calendar range nothing is defined, but nothing breaks.
    for (double odd : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), -1e300}) {
        BaseDate date(odd);
        // Just the range of the month and the presence of a text are checked here, because the
        // values themselves are not defined for such input.
        EXPECT_GE(date.month(), 1);
        EXPECT_LE(date.month(), 12);
        EXPECT_NE(date.formatString(1), nullptr);
    }
}

TEST_F(BaseDateTest, ComponentsRollOverLinearly)
{
    struct Case {
        int year, month, day, hour, minute, second;
        const char* expected;
    };
    // Carries run from the small unit to the large one. For 25:61:61, 61 seconds are 1 minute 1
    // second, 62 minutes are 1 hour 2 minutes, and 26 hours are 1 day 2 hours, giving 02:02:01 on
    // the next day. Month 0 is December of the year before, so month -12 is December 2011 and -13
    // is November 2011.
    const std::vector<Case> cases = {
        {2013, 2, 30, 0, 0, 0, "2013-03-02T00:00:00Z"},
        {2012, 2, 30, 0, 0, 0, "2012-03-01T00:00:00Z"},
        {2013, 1, 1, 25, 61, 61, "2013-01-02T02:02:01Z"},
        {2013, 1, 0, 0, 0, 0, "2012-12-31T00:00:00Z"},
        {2013, 3, 1, -1, 0, 0, "2013-02-28T23:00:00Z"},
        {2013, 1, 1, 0, 0, -1, "2012-12-31T23:59:59Z"},
        {2013, 12, 32, 0, 0, 0, "2014-01-01T00:00:00Z"},
        // A month outside 1 to 12 carries into the year.
        {2013, 13, 1, 0, 0, 0, "2014-01-01T00:00:00Z"},
        {2013, 0, 1, 0, 0, 0, "2012-12-01T00:00:00Z"},
        {2013, -13, 1, 0, 0, 0, "2011-11-01T00:00:00Z"},
        {1601, 1, 1, 0, 0, 0, "1601-01-01T00:00:00Z"},
        {1600, 2, 29, 0, 0, 0, "1600-02-29T00:00:00Z"},
    };
    for (const Case& c : cases) {
        // The date starts with half a second, so that the check for millisecond 0 proves that
        // setComponents clears the fraction.
        BaseDate date(kSample + 0.5);
        date.setComponents(c.year, c.month, c.day, c.hour, c.minute, c.second);
        EXPECT_EQ(textOf(date.formatString(0)), c.expected);
        EXPECT_EQ(date.millisecond(), 0);
    }
}

TEST_F(BaseDateTest, PartialComponentSetters)
{
    BaseDate date(kSample + 0.75);  // 2013-01-17T00:00:33.750Z
    // Each -1 keeps a field. The calls work on one date in turn, so every expected text also
    // carries the fields left by the calls before it.
    date.setDateComponents(-1, 6, -1, 12, -1, -1, -1);
    EXPECT_EQ(textOf(date.formatString(0)), "2013-06-17T12:00:33Z");
    EXPECT_EQ(date.millisecond(), 750);
    date.setDateComponents(2020, -1, -1, -1, 30, 0, 0);
    EXPECT_EQ(textOf(date.formatString(0)), "2020-06-17T12:30:00Z");
    EXPECT_EQ(date.millisecond(), 0);
    // The 29th of February exists here because the previous call set the year to 2020, a leap
    // year; in 2013 the same call would roll over to the 1st of March.
    date.setMonthDayHourMinute(2, 29, -1, 5);
    EXPECT_EQ(textOf(date.formatString(0)), "2020-02-29T12:05:00Z");
    date.setDateComponents(-1, -1, -1, -1, -1, -1, 125);
    // The cast drops the fraction, so the difference is the fraction alone: 125 milliseconds,
    // which is exactly 0.125 in binary.
    EXPECT_DOUBLE_EQ(date.seconds() - static_cast<double>(static_cast<int64_t>(date.seconds())), 0.125);
}

TEST_F(BaseDateTest, ParseString)
{
    struct Case {
        const char* text;
        bool parses;
        double seconds;
    };
    // A zone offset after the six numbers has no effect: "+02:00" gives the same instant as "Z".
    // The weekday name is read but not compared with the date.
    const std::vector<Case> cases = {
        {"2013-01-17T00:00:33Z", true, kSample},
        {"2013-01-17T00:00:33.25", true, kSample},  // whatever follows the six numbers
        {"2013-01-17T00:00:33+02:00", true, kSample},
        {"Thu, 17 Jan 2013 00:00:33 GMT", true, kSample},
        {"Xyz, 17 Jan 2013 00:00:33 GMT", true, kSample},  // any weekday name
        {"Thu, 17 jan 2013 00:00:33 GMT", false, 0},        // month names are case-sensitive
        {"Thu, 17 Foo 2013 00:00:33 GMT", false, 0},
        {"Thu, 17 Jan 2013 00:00", false, 0},  // seven fields needed
        {"2013-01-17", false, 0},
        {"", false, 0},
        {"yesterday", false, 0},
        {"1601-01-01T00:00:00Z", true, -11644473600.0},
        {"Mon, 01 Jan 4001 00:00:00 GMT", true, 64092211200.0},
    };
    for (const Case& c : cases) {
        // The starting value has a fraction, which no successful parse gives, so a date left alone
        // cannot be mistaken for a parsed one.
        BaseDate date(123.5);
        EXPECT_EQ(date.parseString(c.text), c.parses) << c.text;
        EXPECT_EQ(date.seconds(), c.parses ? c.seconds : 123.5) << c.text;  // a failure leaves the date
        if (c.parses) {
            EXPECT_EQ(date.millisecond(), 0);
        }
        // A date made from text that does not parse holds 0 seconds.
        BaseDate made(c.text);
        EXPECT_EQ(made.seconds(), c.parses ? c.seconds : 0.0) << c.text;
    }
    BaseDate fromString(BaseString::stringWithCString("Thu, 17 Jan 2013 00:00:33 GMT"));
    EXPECT_EQ(fromString.seconds(), kSample);
    // The cast picks the BaseString constructor; a bare nullptr would fit the const char*
    // constructor equally well and not compile.
    BaseDate fromNull(static_cast<const BaseString*>(nullptr));
    EXPECT_EQ(fromNull.seconds(), 0.0);
    EXPECT_FALSE(fromNull.parseString(nullptr));
}

TEST_F(BaseDateTest, FormatString)
{
    BaseDate epoch(0.0);
    EXPECT_EQ(textOf(epoch.formatString(0)), "1970-01-01T00:00:00Z");
    EXPECT_EQ(textOf(epoch.formatString(1)), "Thu, 01 Jan 1970 00:00:00 GMT");
    EXPECT_EQ(epoch.formatString(2), nullptr);
    EXPECT_EQ(epoch.formatString(-1), nullptr);
    EXPECT_EQ(textOf(BaseDate::stringFromTimestamp(1358380833, 1)), "Thu, 17 Jan 2013 00:00:33 GMT");
    // Every field padded, at the edges of four-digit years and beyond them.
    EXPECT_EQ(textOf(BaseDate::stringFromTimestamp(1709629623, 1)), "Tue, 05 Mar 2024 09:07:03 GMT");
    EXPECT_EQ(textOf(BaseDate::stringFromTimestamp(-62135596800, 1)), "Mon, 01 Jan 0001 00:00:00 GMT");
    // This instant and the next are one second apart. The year's width of four is a minimum, so
    // 10000 is written with all five digits.
    EXPECT_EQ(textOf(BaseDate::stringFromTimestamp(253402300799, 1)), "Fri, 31 Dec 9999 23:59:59 GMT");
    EXPECT_EQ(textOf(BaseDate::stringFromTimestamp(253402300800, 1)), "Sat, 01 Jan 10000 00:00:00 GMT");
    EXPECT_EQ(textOf(BaseDate::stringFromTimestamp(951825600, 0)), "2000-02-29T12:00:00Z");
    EXPECT_EQ(BaseDate::stringFromTimestamp(0, 7), nullptr);
    // Each text form reads back to the same instant.
    for (int64_t instant : {int64_t(-11644473600), int64_t(-1), int64_t(1358380833), int64_t(64092211199)}) {
        for (int form : {0, 1}) {
            // The string pointer selects the parsing constructor, so each pass runs format and
            // parse in one go. The instants include the first and last whole second of the exact
            // range.
            BaseDate back(BaseDate::stringFromTimestamp(instant, form));
            EXPECT_EQ(back.seconds(), static_cast<double>(instant)) << instant << " form " << form;
        }
    }
}

TEST_F(BaseDateTest, IsSameDay)
{
    // Subtracting 33 gives midnight, and 1800 seconds are half an hour to either side of it. With
    // an offset of 60 minutes the two become 00:30 and 01:30 on the 17th, the same day.
    BaseDate lateEvening(kSample - 33 - 1800);  // 2013-01-16T23:30:00Z
    BaseDate earlyMorning(kSample - 33 + 1800);  // 2013-01-17T00:30:00Z
    EXPECT_FALSE(lateEvening.isSameDay(&earlyMorning, 0));
    EXPECT_TRUE(lateEvening.isSameDay(&earlyMorning, 60));
    EXPECT_TRUE(earlyMorning.isSameDay(&earlyMorning, 0));
    BaseDate sameDayOtherYear(kSample - 365 * 86400.0);
    EXPECT_FALSE(earlyMorning.isSameDay(&sameDayOtherYear, 0));
    EXPECT_FALSE(earlyMorning.isSameDay(nullptr, 0));
}

double fixedClock()
{
    // The fraction tells the two readings apart: currentTime() keeps the .75, while a new date
    // drops it.
    return 1000000.75;
}

TEST_F(BaseDateTest, CurrentTimeComesFromTheClock)
{
    double before = BaseDate::currentTime();
    EXPECT_GT(before, 1.6e9);  // the system clock, after 2020
    BaseDate::setClock(fixedClock);
    EXPECT_EQ(BaseDate::currentTime(), 1000000.75);
    BaseDate now;
    EXPECT_EQ(now.seconds(), 1000000.0);  // whole seconds
    // The interval is added to the whole second, so the result ends in .5 and not in 1.25 more
    // than the second.
    EXPECT_EQ(BaseDate::dateWithTimeIntervalSinceNow(90.5)->seconds(), 1000090.5);
    EXPECT_EQ(now.dateByAddingTimeInterval(-0.25)->seconds(), 999999.75);
    BaseDate::setClock(nullptr);
    // The fixed clock's value lies far below the earlier reading, so this fails if the null did
    // not bring back the system clock.
    EXPECT_GE(BaseDate::currentTime(), before);
}

TEST_F(BaseDateTest, FactoriesArePoolOwned)
{
    uint32_t before = pool.count();
    BaseDate* past = BaseDate::distantPast();
    BaseDate* later = past->dateByAddingTimeInterval(1);
    BaseDate::distantFuture();
    BaseDate::dateWithTimeIntervalSinceNow(0);
    // Four factory calls, four more objects in the pool. The pool holds the one reference to each,
    // so the test releases nothing.
    EXPECT_EQ(pool.count(), before + 4);
    EXPECT_EQ(past->retainCount(), 1);
    EXPECT_EQ(later->seconds(), BaseDate::kDistantPastSeconds + 1);
}

TEST_F(BaseDateTest, ValueOperations)
{
    BaseDate a(kSample), b(kSample), c(kSample + 1);
    EXPECT_TRUE(BaseObject::areEqual(&a, &b));
    EXPECT_FALSE(BaseObject::areEqual(&a, &c));
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_NE(a.hash(), c.hash());
    // memcpy reads the bits of the double without breaking the aliasing rules. The cast then keeps
    // the low 32 bits, where the low half has been XORed with the high half.
    uint64_t bits;
    std::memcpy(&bits, &kSample, sizeof bits);
    EXPECT_EQ(a.hash(), static_cast<uint32_t>(bits ^ (bits >> 32)));
    EXPECT_EQ(a.compare(&c), -1);
    EXPECT_EQ(c.compare(&a), 1);
    EXPECT_EQ(a.compare(&b), 0);
    // Against another class: by class name ("BaseNumber" sorts before "BaseDate").
    BaseNumber number(kSample);
    EXPECT_EQ(a.compare(&number), 1);
    EXPECT_STREQ(a.className(), "BaseDate");
    EXPECT_EQ(a.copy(0), nullptr);  // dates cannot be copied
    EXPECT_EQ(a.copy(1), nullptr);
}

TEST_F(BaseDateTest, Texts)
{
    BaseDate epoch(0.0);
    EXPECT_EQ(textOf(epoch.toString(BaseFormatDebug)), "Thu, 01 Jan 1970 00:00:00 GMT");
    EXPECT_EQ(textOf(epoch.toString(BaseFormatJSON)), "0");
    EXPECT_EQ(textOf(epoch.toString(BaseFormatQuotedPropertyList)), "0");
    EXPECT_EQ(textOf(epoch.toString(BaseFormatXMLPropertyList)), "<date>1970-01-01T00:00:00Z</date>");
    EXPECT_EQ(textOf(epoch.toString(BaseFormatRaw)), "0");
    BaseDate precise(1358380833.123456);
    // Sixteen significant digits just hold this value: ten before the point and six after it.
    EXPECT_EQ(textOf(precise.toString(BaseFormatJSON)), "1358380833.123456");
    EXPECT_EQ(textOf(BaseDate::distantPast()->toString(BaseFormatRaw)), "-11644473600");
    // The header flag is combined with the format by OR, and its line comes before the value.
    EXPECT_EQ(textOf(epoch.toString(BaseFormatJSON | BaseFormatHeaderClassName)), "// BaseDate \n0");
}

}  // namespace
