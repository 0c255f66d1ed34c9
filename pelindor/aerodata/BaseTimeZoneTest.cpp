#include "pelindor/aerodata/BaseTimeZone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDate.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/storage/StoragePaths.h"

namespace {

constexpr double kWinter = 1358380833.25; // 2013-01-17
constexpr double kSummer = 1374019233.25; // 2013-07-17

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

} // namespace
