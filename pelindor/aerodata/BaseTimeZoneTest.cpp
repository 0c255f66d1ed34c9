#include "pelindor/aerodata/BaseTimeZone.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <latch>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "pelindor/aerodata/CalendarTestSupport.h"
#include "platform/testing/ShellCommand.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDate.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/storage/StoragePaths.h"

namespace {

constexpr double kWinter = 1358380833.25; // 2013-01-17
constexpr double kSummer = 1374019233.25; // 2013-07-17
constexpr double kHour = 3600;

double utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return static_cast<double>(utcSeconds(year, month, day, hour, minute, second));
}

double offsetOf(const char* name, double moment)
{
    BaseRef<BaseTimeZone> zone = adoptRef(new BaseTimeZone(name ? BaseString::stringWithCString(name) : nullptr));
    BaseRef<BaseDate> date = adoptRef(new BaseDate(moment));
    return zone->gmtOffset(date.get());
}

// Points the resources at a folder for the test, and back afterwards.
class BaseTimeZoneTest : public ::testing::Test {
protected:
    void SetUp() override { saved_ = BaseRef<BaseString>::retain(StoragePaths::resourcesPath()); }
    void TearDown() override { StoragePaths::setResourcesPath(saved_.get()); }
    static void useResources(const char* folder) { StoragePaths::setResourcesPath(BaseString::stringWithCString(folder)); }
    static double hours(BaseTimeZone* zone, double seconds)
    {
        BaseRef<BaseDate> date = adoptRef(new BaseDate(seconds));
        return zone->gmtOffset(date.get()) / 3600.0;
    }
    BaseAutoreleasePool pool_;
    BaseRef<BaseString> saved_;
};

TEST_F(BaseTimeZoneTest, BoundariesOfTheShippedDatabase)
{
    useResources("../../resources");
    const struct {
        double latitude, longitude;
        const char* name;
        double winter, summer;
    } cases[] = {
        {46.52, 6.63, "Europe/Zurich", 1, 2},  // inside France's longitudes, outside its outline
        {46.95, 7.45, "Europe/Zurich", 1, 2},
        {48.86, 2.35, "Europe/Paris", 1, 2},
        {33.0, 30.0, "GMT-2", 2, 2},           // at sea
        {45.0, -10.0, "GMT+1", -1, -1},
        {50.0, -3.0, "GMT+0", 0, 0},
        {-40.0, -172.5, "GMT+11", -11, -11},
    };
    for (const auto& c : cases) {
        BaseTimeZone* zone = BaseTimeZone::timeZoneAt(c.latitude, c.longitude);
        EXPECT_EQ(zone->name()->view(), c.name) << c.latitude << "," << c.longitude;
        EXPECT_EQ(hours(zone, kWinter), c.winter) << c.name;
        EXPECT_EQ(hours(zone, kSummer), c.summer) << c.name;
    }
    EXPECT_EQ(BaseTimeZone::timeZoneAt(46.95, 7.45)->toString(BaseFormatDebug)->view(),
              "Europe/Zurich utc-offset 1.0 utc-offset-dst 2.0\n");
}

TEST_F(BaseTimeZoneTest, WithoutTheDatabaseEveryPositionGetsItsNauticalZone)
{
    useResources(::testing::TempDir().c_str());
    EXPECT_EQ(BaseTimeZone::timeZoneAt(46.95, 7.45)->name()->view(), "GMT-0");
    EXPECT_EQ(BaseTimeZone::timeZoneAt(46.95, 7.6)->name()->view(), "GMT-1");
    EXPECT_EQ(BaseTimeZone::timeZoneAt(0, -7.6)->name()->view(), "GMT+1");
    EXPECT_EQ(BaseTimeZone::timeZoneAt(0, 179.9)->name()->view(), "GMT-12");
}

TEST_F(BaseTimeZoneTest, OffsetsLeaveTheProcessZoneAlone)
{
    setenv("TZ", "America/New_York", 1);
    BaseRef<BaseTimeZone> tokyo = adoptRef(new BaseTimeZone(BaseString::stringWithCString("Asia/Tokyo")));
    EXPECT_EQ(hours(tokyo.get(), kSummer), 9);
    EXPECT_STREQ(std::getenv("TZ"), "America/New_York");
    unsetenv("TZ");
    BaseRef<BaseTimeZone> unnamed = adoptRef(new BaseTimeZone(nullptr));
    EXPECT_EQ(hours(unnamed.get(), kSummer), 0);
    EXPECT_EQ(std::getenv("TZ"), nullptr);
}

TEST_F(BaseTimeZoneTest, OffsetsOfZonesAtMoments)
{
    const struct {
        const char* name;
        double moment, offset;
    } cases[] = {
        // Daylight saving time on both sides of its changes.
        {"Europe/Zurich", kWinter, kHour},
        {"Europe/Zurich", kSummer, 2 * kHour},
        {"Europe/Zurich", utc(2013, 3, 31, 0, 59, 59), kHour},
        {"Europe/Zurich", utc(2013, 3, 31, 1), 2 * kHour},
        {"Europe/Zurich", utc(2013, 10, 27, 0, 59, 59), 2 * kHour},
        {"Europe/Zurich", utc(2013, 10, 27, 1), kHour},
        // Past the file's last transition its rule goes on.
        {"Europe/Zurich", utc(2100, 7, 1), 2 * kHour},
        {"Europe/Zurich", utc(2100, 1, 1), kHour},
        // Before the first transition: local mean time, 0:34:08.
        {"Europe/Zurich", utc(1850, 1, 1), 2048},
        {"America/New_York", kWinter, -5 * kHour},
        {"America/New_York", kSummer, -4 * kHour},
        // Southern hemisphere.
        {"Australia/Sydney", kWinter, 11 * kHour},
        {"Australia/Sydney", kSummer, 10 * kHour},
        {"Australia/Sydney", utc(2090, 1, 1), 11 * kHour},
        {"America/Sao_Paulo", kWinter, -2 * kHour}, // summer time there, until 2019
        {"America/Sao_Paulo", utc(2024, 1, 17), -3 * kHour},
        // Half and three-quarter hours.
        {"Australia/Adelaide", kWinter, 10.5 * kHour},
        {"Australia/Adelaide", kSummer, 9.5 * kHour},
        {"Asia/Kolkata", kWinter, 5.5 * kHour},
        {"Asia/Kolkata", kSummer, 5.5 * kHour},
        {"Asia/Kathmandu", kSummer, 5.75 * kHour},
        // Nautical zones and other POSIX forms, in the POSIX sign.
        {"GMT-2", kSummer, 2 * kHour},
        {"GMT+11", kWinter, -11 * kHour},
        {"GMT-0", kSummer, 0},
        {"UTC0", kSummer, 0},
        // No name, an unknown one, one that leads out of the zone folder: UTC.
        {nullptr, kSummer, 0},
        {"Foo/Bar", kSummer, 0},
        {"../../etc/passwd", kSummer, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(offsetOf(c.name, c.moment), c.offset) << (c.name ? c.name : "(no name)") << " at " << c.moment;

    // Moments beyond any calendar are held at ±25,000 years; not a number is 1970.
    EXPECT_EQ(offsetOf("Europe/Zurich", 1e300), offsetOf("Europe/Zurich", 8e11));
    EXPECT_EQ(offsetOf("Europe/Zurich", -HUGE_VAL), offsetOf("Europe/Zurich", -8e11));
    EXPECT_EQ(offsetOf("Europe/Zurich", NAN), kHour);
    EXPECT_EQ(offsetOf("CET-1CEST,M3.5.0,M10.5.0/3", 1e300), offsetOf("CET-1CEST,M3.5.0,M10.5.0/3", 8e11));
}

// The C library reading the same tz database, in a process of its own with
// TZ set there (Python's time module over it): every zone of the database at
// moments from 1975 to 2100.
TEST_F(BaseTimeZoneTest, AgreesWithTheCLibraryOnEveryZone)
{
    std::ifstream table("/usr/share/zoneinfo/zone1970.tab");
    if (!table || std::system("/usr/bin/python3 -c 'import time' 2>/dev/null") != 0)
        GTEST_SKIP() << "no system tz database or python3 (scripts/setup installs both)";
    std::vector<std::string> zones;
    for (std::string line; std::getline(table, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string countries, coordinates, zone;
        if (std::getline(fields, countries, '\t') && std::getline(fields, coordinates, '\t')
            && std::getline(fields, zone, '\t'))
            zones.push_back(zone);
    }
    ASSERT_GT(zones.size(), 300u);
    std::vector<long long> moments;
    for (int year : {1975, 1990, 2005, 2013, 2024, 2030, 2037, 2038, 2045, 2070, 2100})
        for (int month : {1, 4, 7, 10})
            moments.push_back(static_cast<long long>(utc(year, month, 15, 12)));

    const std::string base = ::testing::TempDir() + "zone-reference-" + std::to_string(::getpid());
    {
        std::ofstream script(base + ".py"), input(base + ".txt");
        script << "import os, sys, time\n"
                  "lines = open(sys.argv[1]).read().split('\\n')\n"
                  "moments = [int(m) for m in lines[0].split()]\n"
                  "for zone in lines[1:]:\n"
                  "    if zone:\n"
                  "        os.environ['TZ'] = zone; time.tzset()\n"
                  "        print(' '.join(str(time.localtime(m).tm_gmtoff) for m in moments))\n";
        for (long long moment : moments)
            input << moment << " ";
        input << "\n";
        for (const std::string& zone : zones)
            input << zone << "\n";
    }
    const std::string answers = ShellCommand::outputOf("/usr/bin/python3 '" + base + ".py' '" + base + ".txt'");
    std::remove((base + ".py").c_str());
    std::remove((base + ".txt").c_str());

    std::istringstream lines(answers);
    for (const std::string& zone : zones) {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line)) << zone;
        std::istringstream offsets(line);
        for (long long moment : moments) {
            double expected = 0;
            ASSERT_TRUE(offsets >> expected) << zone;
            EXPECT_EQ(offsetOf(zone.c_str(), static_cast<double>(moment)), expected) << zone << " at " << moment;
        }
    }
}

// The process's zone stays as it was while zones are asked on another
// thread: every local time the program takes meanwhile is its own.
TEST_F(BaseTimeZoneTest, AskingNeverMovesTheProcessZone)
{
    const char* previous = std::getenv("TZ");
    const std::string saved = previous ? previous : "";
    setenv("TZ", "America/New_York", 1);
    tzset();
    std::vector<BaseRef<BaseTimeZone>> zones;
    for (const char* name : {"Asia/Tokyo", "Australia/Adelaide", "GMT-2", "Europe/Zurich"})
        zones.push_back(adoptRef(new BaseTimeZone(BaseString::stringWithCString(name))));
    BaseRef<BaseDate> summer = adoptRef(new BaseDate(kSummer));

    std::latch started(2);
    std::atomic<bool> done {false};
    double asked = 0;
    std::thread asker([&] {
        started.arrive_and_wait();
        for (int round = 0; round < 200; ++round)
            for (const BaseRef<BaseTimeZone>& zone : zones)
                asked += zone->gmtOffset(summer.get());
        done = true;
    });
    started.arrive_and_wait();
    const time_t moment = static_cast<time_t>(kSummer);
    int checks = 0, moved = 0;
    while (!done) {
        struct tm local {};
        localtime_r(&moment, &local);
        const char* zone = std::getenv("TZ");
        moved += local.tm_gmtoff != -4 * 3600 || !zone || std::strcmp(zone, "America/New_York") != 0;
        ++checks;
    }
    asker.join();
    EXPECT_EQ(moved, 0) << "of " << checks << " local times";
    EXPECT_EQ(asked, 200 * (9 + 9.5 + 2 + 2) * kHour);

    if (previous)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

} // namespace
