#include "platform/foundation/NSDateFormatter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/testing/NSStringText.h"

namespace {

// 2013-05-04 09:12:40 UTC.
constexpr double kMay4 = 1367658760;

TEST(NSDateFormatterTest, ADateDescribesItselfInUtcWithWholeSeconds)
{
    struct Case {
        double seconds;
        const char* text;
    };
    const Case cases[] = {
        {kMay4, "2013-05-04 09:12:40 +0000"},
        {kMay4 + 0.9, "2013-05-04 09:12:40 +0000"},
        {0, "1970-01-01 00:00:00 +0000"},
        {-1, "1969-12-31 23:59:59 +0000"},
        {951782400, "2000-02-29 00:00:00 +0000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NSDate::dateWithTimeIntervalSince1970(c.seconds)->description(), c.text) << c.seconds;
}

TEST(NSDateFormatterTest, MediumStylesGiveMonthNameDayYearAndTwelveHourTime)
{
    NSDateFormatter formatter;
    formatter.setTimeZone(NSTimeZone::timeZoneForSecondsFromGMT(0));
    formatter.setDateStyle(NSDateFormatterMediumStyle);
    formatter.setTimeStyle(NSDateFormatterMediumStyle);
    struct Case {
        double seconds;
        const char* text;
    };
    const Case cases[] = {
        {kMay4, "May 4, 2013 9:12:40 AM"},
        {kMay4 + 3 * 3600 + 47 * 60, "May 4, 2013 12:59:40 PM"},
        {kMay4 - 9 * 3600 - 12 * 60 - 40, "May 4, 2013 12:00:00 AM"},
        {1356998399, "Dec 31, 2012 11:59:59 PM"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textOf(formatter.stringFromDate(NSDate::dateWithTimeIntervalSince1970(c.seconds).get()).get()), c.text);

    formatter.setDateStyle(NSDateFormatterNoStyle);
    EXPECT_EQ(textOf(formatter.stringFromDate(NSDate::dateWithTimeIntervalSince1970(kMay4).get()).get()), "9:12:40 AM");
    formatter.setTimeZone(NSTimeZone::timeZoneForSecondsFromGMT(2 * 3600));
    EXPECT_EQ(textOf(formatter.stringFromDate(NSDate::dateWithTimeIntervalSince1970(kMay4).get()).get()), "11:12:40 AM");
}

TEST(NSDateFormatterTest, LongDateStyleNamesTheMonthInFullAndReadsItBack)
{
    NSDateFormatter formatter;
    formatter.setTimeZone(NSTimeZone::timeZoneForSecondsFromGMT(0));
    formatter.setDateStyle(NSDateFormatterLongStyle);
    EXPECT_EQ(textOf(formatter.stringFromDate(NSDate::dateWithTimeIntervalSince1970(1356998399).get()).get()),
              "December 31, 2012");
    formatter.setDateFormat("d MMMM yyyy");
    struct Case {
        const char* text;
        double seconds;  // 0: not read
    };
    for (const Case& c : {Case{"4 May 2013", 1367625600}, Case{"4 September 2013", 1378252800},
                          Case{"4 Sep 2013", 0}}) {
        Ref<NSDate> read = formatter.dateFromString(NSString::stringWithUTF8String(c.text).get());
        EXPECT_EQ(read ? read->timeIntervalSince1970() : 0, c.seconds) << c.text;
    }
}

TEST(NSDateFormatterTest, TheFlightIdentifierPatternReadsBackItsOwnDescriptions)
{
    NSDateFormatter formatter;
    formatter.setDateFormat("yyyy-MM-dd HH:mm:ss ZZZ");
    struct Case {
        const char* text;
        double seconds;  // NAN: refused
    };
    const Case cases[] = {
        {"2013-05-04 09:12:40 +0000", kMay4},
        {"2013-05-04 11:12:40 +0200", kMay4},
        {"2013-05-04 05:42:40 -0330", kMay4},
        {"2012-12-31 23:59:59 +0000", 1356998399},
        {"2013-05-04 09:12:40", NAN},
        {"2013-05-04 09:12:40 +00", NAN},
        {"2013-02-30 09:12:40 +0000", NAN},
        {"2013-13-01 09:12:40 +0000", NAN},
        {"2013-05-04 24:00:00 +0000", NAN},
        {"2013-5-04 09:12:40 +0000", NAN},
        {"2013-05-04 09:12:40 +0000 ", NAN},
        {"", NAN},
        {"n/a", NAN},
    };
    for (const Case& c : cases) {
        Ref<NSDate> date = formatter.dateFromString(nsString(c.text).get());
        if (std::isnan(c.seconds)) {
            EXPECT_FALSE(date) << c.text;
        } else {
            ASSERT_TRUE(date) << c.text;
            EXPECT_EQ(date->timeIntervalSince1970(), c.seconds) << c.text;
        }
    }
    formatter.setTimeZone(NSTimeZone::timeZoneForSecondsFromGMT(0));
    EXPECT_EQ(textOf(formatter.stringFromDate(NSDate::dateWithTimeIntervalSince1970(kMay4).get()).get()),
              NSDate::dateWithTimeIntervalSince1970(kMay4)->description());
}

TEST(NSDateFormatterTest, QuotedTextAndMonthNamesParseAndPrint)
{
    NSDateFormatter formatter;
    formatter.setTimeZone(NSTimeZone::timeZoneWithAbbreviation("UTC"));
    formatter.setDateFormat("d MMM yyyy 'at' h:mm a");
    const Ref<NSDate> date = formatter.dateFromString(nsString("4 May 2013 at 9:12 PM").get());
    ASSERT_TRUE(date);
    EXPECT_EQ(date->timeIntervalSince1970(), kMay4 - 40 + 12 * 3600);
    EXPECT_EQ(textOf(formatter.stringFromDate(date.get()).get()), "4 May 2013 at 9:12 PM");
    EXPECT_FALSE(formatter.dateFromString(nsString("4 Mai 2013 at 9:12 PM").get()));
    EXPECT_FALSE(formatter.dateFromString(nsString("4 May 2013 at 13:12 PM").get()));
}

}  // namespace
