#include "pelindor/aerodata/PosixTimeZoneRule.h"

#include <gtest/gtest.h>

#include <limits>

#include "pelindor/aerodata/CalendarTestSupport.h"

namespace {

constexpr int64_t kHour = 3600;

TEST(PosixTimeZoneRuleTest, OffsetsEitherSideOfTheChanges)
{
    const struct {
        const char* rule;
        int64_t moment, offset;
    } cases[] = {
        // Fixed offsets, counted westward in the text.
        {"GMT-2", utcSeconds(2013, 7, 17), 2 * kHour},
        {"GMT+11", utcSeconds(2013, 1, 17), -11 * kHour},
        {"UTC0", utcSeconds(2013, 7, 17), 0},
        {"<+0330>-3:30", utcSeconds(2013, 7, 17), 3 * kHour + 1800},
        {"<-0930>9:30", utcSeconds(2013, 7, 17), -(9 * kHour + 1800)},
        // Central Europe: both changes at 01:00 UTC.
        {"CET-1CEST,M3.5.0,M10.5.0/3", utcSeconds(2013, 3, 31, 0, 59, 59), kHour},
        {"CET-1CEST,M3.5.0,M10.5.0/3", utcSeconds(2013, 3, 31, 1), 2 * kHour},
        {"CET-1CEST,M3.5.0,M10.5.0/3", utcSeconds(2013, 10, 27, 0, 59, 59), 2 * kHour},
        {"CET-1CEST,M3.5.0,M10.5.0/3", utcSeconds(2013, 10, 27, 1), kHour},
        {"CET-1CEST,M3.5.0,M10.5.0/3", utcSeconds(2100, 7, 1), 2 * kHour},
        // Southern hemisphere: daylight time spans New Year.
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", utcSeconds(2013, 4, 6, 15, 59, 59), 11 * kHour},
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", utcSeconds(2013, 4, 6, 16), 10 * kHour},
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", utcSeconds(2013, 10, 5, 15, 59, 59), 10 * kHour},
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", utcSeconds(2013, 10, 5, 16), 11 * kHour},
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", utcSeconds(2013, 12, 31, 23), 11 * kHour},
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", utcSeconds(2014, 1, 1, 0, 30), 11 * kHour},
        // A daylight name without changes: the US ones, at 02:00.
        {"EST5EDT", utcSeconds(2013, 3, 10, 6, 59, 59), -5 * kHour},
        {"EST5EDT", utcSeconds(2013, 3, 10, 7), -4 * kHour},
        {"EST5EDT", utcSeconds(2013, 11, 3, 5, 59, 59), -4 * kHour},
        {"EST5EDT", utcSeconds(2013, 11, 3, 6), -5 * kHour},
        // Negative times of day: the change before local midnight.
        {"<-02>2<-01>,M3.5.0/-1,M10.5.0/0", utcSeconds(2024, 3, 31, 0, 59, 59), -2 * kHour},
        {"<-02>2<-01>,M3.5.0/-1,M10.5.0/0", utcSeconds(2024, 3, 31, 1), -kHour},
        {"<-02>2<-01>,M3.5.0/-1,M10.5.0/0", utcSeconds(2024, 10, 27, 0, 59, 59), -kHour},
        {"<-02>2<-01>,M3.5.0/-1,M10.5.0/0", utcSeconds(2024, 10, 27, 1), -2 * kHour},
        // Past 24 hours: the fourth Thursday at 26:00 is Friday 02:00.
        {"IST-2IDT,M3.4.4/26,M10.5.0", utcSeconds(2013, 3, 28, 23, 59, 59), 2 * kHour},
        {"IST-2IDT,M3.4.4/26,M10.5.0", utcSeconds(2013, 3, 29, 0), 3 * kHour},
        // Daylight time all year: the end of one year is the start of the next.
        {"EST5EDT4,0/0,J365/25", utcSeconds(2013, 1, 1, 12), -4 * kHour},
        {"EST5EDT4,0/0,J365/25", utcSeconds(2013, 12, 31, 23), -4 * kHour},
        {"EST5EDT4,0/0,J365/25", utcSeconds(2016, 12, 31, 23), -4 * kHour},
        // Jn never counts 29 February; n does.
        {"AAA0BBB,J60/0,J300/0", utcSeconds(2012, 2, 29, 23, 59, 59), 0},
        {"AAA0BBB,J60/0,J300/0", utcSeconds(2012, 3, 1), kHour},
        {"AAA0BBB,59/0,300/0", utcSeconds(2012, 2, 28, 23, 59, 59), 0},
        {"AAA0BBB,59/0,300/0", utcSeconds(2012, 2, 29), kHour},
        {"AAA0BBB,59/0,300/0", utcSeconds(2013, 2, 28, 23, 59, 59), 0},
        {"AAA0BBB,59/0,300/0", utcSeconds(2013, 3, 1), kHour},
        // Week 5 is the last such weekday, here the fourth Sunday.
        {"AAA0BBB,M2.5.0/0,M10.1.0/0", utcSeconds(2015, 2, 21, 23, 59, 59), 0},
        {"AAA0BBB,M2.5.0/0,M10.1.0/0", utcSeconds(2015, 2, 22), kHour},
        // Before 1970.
        {"CET-1CEST,M3.5.0,M10.5.0/3", utcSeconds(1950, 7, 1), 2 * kHour},
        // Moments beyond any calendar answer as at its edge (1 January).
        {"CET-1CEST,M3.5.0,M10.5.0/3", std::numeric_limits<int64_t>::max(), kHour},
        {"CET-1CEST,M3.5.0,M10.5.0/3", std::numeric_limits<int64_t>::min(), kHour},
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", std::numeric_limits<int64_t>::max(), 11 * kHour},
    };
    for (const auto& c : cases) {
        const std::optional<PosixTimeZoneRule> rule = PosixTimeZoneRule::parse(c.rule);
        ASSERT_TRUE(rule) << c.rule;
        EXPECT_EQ(rule->offsetAt(c.moment), c.offset) << c.rule << " at " << c.moment;
    }
}

TEST(PosixTimeZoneRuleTest, RefusesWhatIsNotOneWholeRule)
{
    for (const char* text : {"", "GM0", "GMT", "GMT+", "GMT-2x", "GMT-2 ", "GMT-25", "GMT-2:60", "<+03", "<+0>-0",
             "CET-1CEST,M13.1.0,M10.5.0", "CET-1CEST,M3.5.0", "CET-1CEST,M3.0.0,M10.5.0", "CET-1CEST,M3.5.7,M10.5.0",
             "CET-1CEST,J0,J300", "CET-1CEST,366,J300", "CET-1CEST,M3.5.0/168,M10.5.0", "CET-1CEST,M3.5.0,M10.5.0,",
             "CET-1CEST,M3.5,M10.5.0", "CET-1CEST-25", "../../etc/passwd"})
        EXPECT_FALSE(PosixTimeZoneRule::parse(text)) << text;
}

} // namespace
