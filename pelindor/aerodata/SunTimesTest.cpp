/*
 * Checks the twilight times against fixed clock readings, against the raw crossings and against a
 * second model of the sun. The fixture replaces the process-wide clock and resources path. Its
 * tests set clockNow, ask for a chosen day and compare the dates that come back, often from the
 * opposite season, so that an offset taken from today instead of the day asked shows up. The
 * reference test stands apart from the fixture, calls crossing alone and is skipped where the
 * Python package is absent.
 */
#include "pelindor/aerodata/SunTimes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "pelindor/aerodata/CalendarTestSupport.h"
#include "platform/testing/ShellCommand.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDate.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/storage/StoragePaths.h"

namespace {

constexpr double kSummerNow = 1374019200.0; // 2013-07-17, Zurich at +2
constexpr double kWinterNow = 1358380800.0; // 2013-01-17, Zurich at +1

// Lives at file level because testClock takes no arguments; each test sets it before asking for
// times.
double clockNow = 0;
double testClock() { return clockNow; }

// The shipped time zones and a clock of the test's own, restored afterwards.
class CivilTwilightTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must be taken before the next line replaces the path, since TearDown puts this one back.
        saved_ = BaseRef<BaseString>::retain(StoragePaths::resourcesPath());
        // Relative to the working directory, so the tests depend on where they are started.
        StoragePaths::setResourcesPath(BaseString::stringWithCString("../../resources"));
        BaseDate::setClock(testClock);
    }
    // Both settings are static and would otherwise carry over into later tests of the same
    // process.
    void TearDown() override
    {
        BaseDate::setClock(nullptr);
        StoragePaths::setResourcesPath(saved_.get());
    }
    // Reads the UTC fields of the date as hh:mm, which for the twilight outputs is the local
    // clock.
    static std::string clockText(const BaseDate* date)
    {
        const auto seconds = static_cast<long long>(date->seconds());
        // The remainder of a negative number is negative in C++, hence the second step: −60
        // becomes 86340, read as 23:59.
        const long long inDay = ((seconds % 86400) + 86400) % 86400;
        char text[8];
        std::snprintf(text, sizeof text, "%02lld:%02lld", inDay / 3600, inDay / 60 % 60);
        return text;
    }
    // Seconds since 1970 of 00:00 UTC on a calendar day.
    static double civilDayStart(int year, int month, int day)
    {
        return static_cast<double>(utcSeconds(year, month, day));
    }
    // A crossing's UTC moment as the outputs take it: folded into the day,
    // cut to the minute.
    static double minuteOf(double midnight, double hours)
    {
        // Mirrors the folding and cutting in localClockDate without the zone offset; a change to
        // the rounding there has to be made here too.
        const double t = std::fmod(hours + 24, 24);
        return midnight + std::floor(t) * 3600 + std::floor((t - std::floor(t)) * 60) * 60;
    }
    // Owns the dates that civilTwilightTimes hands out, so it has to outlive each test body; as a
    // member it exists before SetUp and after TearDown.
    BaseAutoreleasePool pool_;
    BaseRef<BaseString> saved_;
};

TEST_F(CivilTwilightTest, LocalClockTimesWithTheOffsetOfTheDayAsked)
{
    // The last two rows repeat the first two days with the clock in the other season. With the
    // offset of the clock, 07:39 would read 08:39.
    const struct {
        double now, day;
        const char *start, *end;
    } cases[] = {
        {kSummerNow, 1371816000.0, "05:01", "22:09"}, // 2013-06-21 noon UTC, +2
        {kWinterNow, 1387627200.0, "07:39", "17:24"}, // 2013-12-21 noon UTC, +1
        {kSummerNow, 1387627200.0, "07:39", "17:24"}, // a winter day asked in summer
        {kWinterNow, 1371816000.0, "05:01", "22:09"}, // a summer day asked in winter
    };
    for (const auto& c : cases) {
        clockNow = c.now;
        BaseRef<BaseDate> day = adoptRef(new BaseDate(c.day));
        BaseDate *start = nullptr, *end = nullptr;
        ASSERT_EQ(civilTwilightTimes(46.5, 6.6, &start, &end, day.get()), 1);
        EXPECT_EQ(clockText(start), c.start);
        EXPECT_EQ(clockText(end), c.end);
        // Same calendar day as asked.
        EXPECT_EQ(std::floor(start->seconds() / 86400), std::floor(c.day / 86400));
    }
}

// Either side of the changes of 2013 (31 March and 27 October, 01:00 UTC),
// asked from the other season: the clock of the day asked.
TEST_F(CivilTwilightTest, DaysAroundADaylightSavingChange)
{
    const struct {
        double now;
        int year, month, day;
        // One offset serves both times of a row, because on the two change days dawn and dusk both
        // come after 01:00 UTC.
        double offsetHours;
    } cases[] = {
        {kSummerNow, 2013, 3, 30, 1}, {kWinterNow, 2013, 3, 31, 2},
        {kWinterNow, 2013, 10, 26, 2}, {kSummerNow, 2013, 10, 27, 1},
    };
    for (const auto& c : cases) {
        clockNow = c.now;
        const double midnight = civilDayStart(c.year, c.month, c.day);
        BaseRef<BaseDate> day = adoptRef(new BaseDate(midnight + 12 * 3600));
        double rise, set;
        ASSERT_EQ(SunTimes::crossing(c.year, c.month, c.day, 6.6, 46.5, -6, false, &rise, &set), 0);
        BaseDate *start = nullptr, *end = nullptr;
        ASSERT_EQ(civilTwilightTimes(46.5, 6.6, &start, &end, day.get()), 1);
        // Exact equality holds because both sides are whole seconds, which a double represents
        // without rounding.
        EXPECT_EQ(start->seconds(), minuteOf(midnight, rise) + c.offsetHours * 3600) << c.month << "-" << c.day;
        EXPECT_EQ(end->seconds(), minuteOf(midnight, set) + c.offsetHours * 3600) << c.month << "-" << c.day;
    }
}

TEST_F(CivilTwilightTest, PolarDayAndNightLeaveTheOutputsAlone)
{
    clockNow = kSummerNow;
    BaseRef<BaseDate> midsummer = adoptRef(new BaseDate(1371816000.0));
    BaseRef<BaseDate> midwinter = adoptRef(new BaseDate(1387627200.0));
    // A mark that is not null shows up an output reset to null as well as one set to a date.
    BaseRef<BaseDate> mark = adoptRef(new BaseDate(1.0));
    BaseDate *start = mark.get(), *end = mark.get();
    // At 75° north the midsummer sun sinks only to about 75 + 23.4 − 90 = 8.4°, well above −6°. At
    // 85° the midwinter sun climbs only to about −18.4°.
    EXPECT_EQ(civilTwilightTimes(75, 20, &start, &end, midsummer.get()), 0);
    EXPECT_EQ(civilTwilightTimes(85, 20, &start, &end, midwinter.get()), 0);
    EXPECT_EQ(start, mark.get());
    EXPECT_EQ(end, mark.get());

    double rise, set;
    EXPECT_EQ(SunTimes::crossing(2013, 6, 21, 20, 75, -6, false, &rise, &set), 1);
    // The half arc is set to 12 hours when the sun stays above and to 0 when it stays below, so
    // rise and set are defined even without a crossing.
    EXPECT_EQ(set - rise, 24);
    EXPECT_EQ(SunTimes::crossing(2013, 12, 21, 20, 85, -6, false, &rise, &set), -1);
    EXPECT_EQ(set, rise);
}

TEST_F(CivilTwilightTest, CrossingBeforeMidnightFoldsIntoTheSameDay)
{
    clockNow = kWinterNow;
    // Far east: the morning twilight falls on the previous UTC evening.
    double rise, set;
    ASSERT_EQ(SunTimes::crossing(2013, 6, 21, 170, -40, -6, false, &rise, &set), 0);
    // Guards the premise: with a rise of 0 or later, the fold would not be exercised.
    ASSERT_LT(rise, 0);
    BaseRef<BaseDate> day = adoptRef(new BaseDate(1371816000.0));
    BaseDate *start = nullptr, *end = nullptr;
    ASSERT_EQ(civilTwilightTimes(-40, 170, &start, &end, day.get()), 1);
    // Folded into 21 June itself (not the evening of the 20th), minutes cut,
    // moved by the nautical zone's eleven hours.
    const double t = std::fmod(rise + 24, 24);
    // 1371772800 is 00:00 UTC on 21 June, twelve hours before the moment asked.
    const double expected = 1371772800.0 + std::floor(t) * 3600 + std::floor((t - std::floor(t)) * 60) * 60 + 11 * 3600;
    EXPECT_EQ(start->seconds(), expected);
    // Without the fold the negative rise would put the start below this bound.
    EXPECT_GT(start->seconds(), 1371772800.0 + 11 * 3600);
}

// A second implementation: python3-astral (dawn and dusk at 6° depression, UTC).
TEST(SunTimesReferenceTest, AgreesWithAstral)
{
    // Prints one line for each input line, in the same order, as hours from 00:00 UTC of the day
    // asked, or "none" where Astral finds no dawn or dusk. The comparison below pairs lines with
    // cases by position alone.
    const char* const script =
        "import astral, datetime, sys\n"
        "a = astral.Astral(); a.solar_depression = 6\n"
        "for line in sys.stdin:\n"
        "    y, m, d, lat, lon = line.split()\n"
        "    day = datetime.date(int(y), int(m), int(d))\n"
        "    try:\n"
        "        r = a.dawn_utc(day, float(lat), float(lon)); s = a.dusk_utc(day, float(lat), float(lon))\n"
        "        print((r - datetime.datetime(day.year, day.month, day.day, tzinfo=r.tzinfo)).total_seconds() / 3600,"
        " (s - datetime.datetime(day.year, day.month, day.day, tzinfo=s.tzinfo)).total_seconds() / 3600)\n"
        "    except astral.AstralError:\n"
        "        print('none')\n";
    if (std::system("/usr/bin/python3 -c 'import astral' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3-astral is not installed (scripts/setup installs it)";
    struct Case {
        int year, month, day;
        double latitude, longitude;
    };
    // The rows at 70° north differ: in June the sun stays above −6° all day, while in December it
    // reaches about −3.4° at noon, so twilight exists though its centre stays below the horizon.
    const std::vector<Case> cases = {
        {2013, 6, 21, 46.5, 6.6},   {2013, 12, 21, 46.5, 6.6},  {2024, 3, 20, 0, 0},       {2024, 9, 23, -33.9, 151.2},
        {2025, 1, 15, 60.2, 24.9},  {2025, 7, 1, 64.1, -21.9},  {2025, 11, 5, -54.8, -68.3}, {2026, 2, 28, 35.7, 139.7},
        {2026, 6, 21, 70, 25},      {2026, 12, 21, 70, 25},     {2026, 6, 21, 80, 15},     {2026, 12, 21, -78, 166},
        {2026, 4, 10, 40.7, -74.0}, {2026, 8, 30, 19.4, -99.1}, {2026, 10, 1, 65, -150},
    };
    std::string input;
    for (const Case& c : cases)
        input += std::to_string(c.year) + " " + std::to_string(c.month) + " " + std::to_string(c.day) + " " +
                 std::to_string(c.latitude) + " " + std::to_string(c.longitude) + "\n";
    // The process number keeps test runs going on at the same time from sharing files.
    const std::string inputPath = ::testing::TempDir() + "astral-input-" + std::to_string(::getpid());
    const std::string scriptPath = inputPath + ".py";
    FILE* file = std::fopen(inputPath.c_str(), "w");
    std::fputs(input.c_str(), file);
    std::fclose(file);
    file = std::fopen(scriptPath.c_str(), "w");
    std::fputs(script, file);
    // Closing flushes the text, so both files are complete before Python reads them.
    std::fclose(file);
    const std::string answers = ShellCommand::outputOf("/usr/bin/python3 " + scriptPath + " < " + inputPath);
    std::remove(inputPath.c_str());
    std::remove(scriptPath.c_str());

    std::istringstream lines(answers);
    int polar = 0;
    for (const Case& c : cases) {
        std::string line;
        // A script that stops early yields too few lines and ends the test here.
        ASSERT_TRUE(std::getline(lines, line));
        double rise, set;
        const int result = SunTimes::crossing(c.year, c.month, c.day, c.longitude, c.latitude, -6, false, &rise, &set);
        if (line == "none") {
            // Only the absence of a crossing is compared, since "none" does not tell polar day
            // from polar night.
            EXPECT_NE(result, 0) << c.latitude << " " << c.month;
            ++polar;
            continue;
        }
        double refRise, refSet;
        ASSERT_EQ(std::sscanf(line.c_str(), "%lf %lf", &refRise, &refSet), 2) << line;
        ASSERT_EQ(result, 0) << c.latitude << " " << c.month;
        // Astral folds each time into the UTC day; compare on the clock.
        const auto clockGap = [](double a, double b) { return std::fabs(std::remainder(a - b, 24.0)); };
        // Two models of the sun: a couple of minutes apart, more where the
        // sun grazes the −6° circle.
        const double tolerance = std::fabs(c.latitude) > 60 ? 8.0 / 60 : 3.0 / 60;
        // crossing leaves its hours unfolded, so −4.5 here and 19.5 from Astral are 24 apart,
        // which clockGap counts as 0.
        EXPECT_LT(clockGap(rise, refRise), tolerance) << c.latitude << "," << c.longitude << " " << c.month;
        EXPECT_LT(clockGap(set, refSet), tolerance) << c.latitude << "," << c.longitude << " " << c.month;
    }
    // Without this floor the test would still pass if the polar rows were dropped from the table.
    EXPECT_GE(polar, 3); // polar day and night are in the table
}

} // namespace
