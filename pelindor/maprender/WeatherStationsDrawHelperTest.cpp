#include "pelindor/maprender/WeatherStationsDrawHelper.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "pelindor/maprender/DrawHelperTestSupport.h"
#include "pelindor/weather/WeatherSource.h"
#include "pelindor/weather/WeatherStationsCache.h"
#include "platform/foundation/PlatformClock.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/operation/BaseOperation.h"

namespace {

// Reports by station id, as the test sets them.
class ReportedStations : public WeatherStationsDrawHelper {
public:
    using WeatherStationsDrawHelper::WeatherStationsDrawHelper;
    int weatherStateForStation(BaseString* stationId) override
    {
        const auto found = states.find(stationId ? stationId->cString() : "");
        const int state = found == states.end() ? 0 : found->second;
        return state >= 0 && state < kSymbolCount ? state : 0;
    }
    std::map<std::string, int> states;
};

const Rgba kNoReport {128, 128, 128, 255}, kVisual {0, 200, 0, 255}, kMarginal {0, 0, 255, 255},
    kInstrument {255, 0, 255, 255};

class WeatherStationsDrawHelperTest : public DrawHelperFixture {
protected:
    WeatherStationsDrawHelperTest()
    {
        pictures.write("meteo_d.png", kNoReport);
        pictures.write("meteo_v.png", kVisual);
        pictures.write("meteo_m.png", kMarginal);
        pictures.write("meteo_i.png", kInstrument);
    }
    ~WeatherStationsDrawHelperTest() override { BaseObject::release(helper); }

    void makeHelper(bool on)
    {
        store->setBoolForKey(on, BaseString::stringWithCString("weatherOnMap"));
        helper = new ReportedStations(store.get());
    }
    // A station at cell pixel (x, y).
    void addStation(const char* id, double x, double y)
    {
        auto* station = new (0) BaseDictionary();
        station->setCStringForCStringKey(id, "waypoint_id");
        station->setDoubleForCStringKey(latitudeAt(y), "waypoint_latitude", 1);
        station->setDoubleForCStringKey(longitudeAt(x), "waypoint_longitude", 1);
        stations->addObject(station);
        cell->setWeatherStations(stations);
    }

    BaseArray* stations = BaseObject::autorelease(new BaseArray());
    ReportedStations* helper = nullptr;
};

TEST_F(WeatherStationsDrawHelperTest, EachStationShowsTheSymbolOfItsState)
{
    makeHelper(true);
    helper->states = {{"LSGG", 1}, {"LSGC", 3}, {"LFLB", 2}, {"LFLS", 4}};
    addStation("LSGG", 100, 100);
    addStation("LSGC", 300, 300);
    addStation("LFLB", 100, 400);
    addStation("LFLP", 400, 100);  // unknown to the weather source
    addStation("LFLS", 250, 60);   // a state beyond the symbols
    helper->drawInContext(cell, canvas.context(), nullptr);

    struct Probe {
        int x, y;
        Rgba colour;
    };
    const Probe inside[] = {
        {100, 100, kVisual},   {84, 84, kVisual},      {115, 115, kVisual}, {300, 300, kInstrument},
        {100, 400, kMarginal}, {400, 100, kNoReport}, {250, 60, kNoReport},
    };
    for (const Probe& p : inside)
        EXPECT_TRUE(nearly(pixel(p.x, p.y), p.colour, 2)) << p.x << ", " << p.y << ": " << pixel(p.x, p.y);
    // A symbol is 32 pixels wide around its station, nothing beyond.
    for (const auto& [x, y] : {std::pair {100, 120}, {80, 100}, {300, 280}, {200, 200}, {320, 300}})
        EXPECT_TRUE(blank(x, y)) << x << ", " << y;
}

TEST_F(WeatherStationsDrawHelperTest, NothingIsDrawnUpToAScaleOf6OrWithTheSettingOff)
{
    struct Case {
        const char* what;
        bool on;
        double scale;
        bool drawn;
    } cases[] = {
        {"scale 6", true, 6, false},
        {"scale 6.1", true, 6.1, true},
        {"setting off", false, 10, false},
    };
    for (const Case& c : cases) {
        BaseObject::release(helper);
        makeHelper(c.on);
        helper->states = {{"LSGG", 1}};
        stations->removeAllObjects();
        addStation("LSGG", 100, 100);
        cell->setScale(c.scale);
        DrawingImage picture(512, 512);
        helper->drawInContext(cell, picture.context(), nullptr);
        EXPECT_EQ(picture.pixels().coveredIn(0, 0, 512, 512) > 0, c.drawn) << c.what;
    }
}

TEST_F(WeatherStationsDrawHelperTest, TheSettingIsFollowedAndAnnounced)
{
    NotificationCounter stationChanges("STATIONS_CACHE_DID_UPDATE_NOTIFICATION");
    makeHelper(false);
    EXPECT_FALSE(helper->enabled());
    store->setBoolForKey(true, BaseString::stringWithCString("weatherOnMap"));
    EXPECT_TRUE(helper->enabled());
    EXPECT_EQ(stationChanges.posts, 1);
    EXPECT_EQ(stationChanges.lastSender, helper);
    store->setBoolForKey(true, BaseString::stringWithCString("obstaclesOnMap"));
    EXPECT_EQ(stationChanges.posts, 1);
}

TEST_F(WeatherStationsDrawHelperTest, ACancelledRenderOrAMissingPictureDrawsNothing)
{
    makeHelper(true);
    addStation("LSGG", 100, 100);
    auto* operation = BaseObject::autorelease(new BaseOperation());
    operation->cancel();
    helper->drawInContext(cell, canvas.context(), operation);
    EXPECT_EQ(canvas.pixels().coveredIn(0, 0, 512, 512), 0);

    TestPictures none;
    auto* bare = BaseObject::autorelease(new ReportedStations(store.get()));
    EXPECT_EQ(bare->symbol(0), nullptr);
    bare->drawInContext(cell, canvas.context(), nullptr);
    EXPECT_EQ(canvas.pixels().coveredIn(0, 0, 512, 512), 0);
}

TEST_F(WeatherStationsDrawHelperTest, TheReportsOfTheWeatherSourceChooseTheSymbols)
{
    // The source reads its reports file: one instrument report (ceiling 600
    // ft, 1500 m), one visual, and a station it has no report for.
    TemporaryFolder documents {"pelindor-weather-draw"};
    auto* stored = new (0) BaseDictionary();
    const std::pair<const char*, const char*> metars[] = {
        {"LSGC", "METAR LSGC 121150Z 24005KT 1500 BR OVC006 08/07 Q1015"},
        {"LSGG", "METAR LSGG 121150Z 24005KT 9999 FEW040 18/07 Q1015"},
    };
    for (const auto& [id, metar] : metars) {
        auto* entry = new (0) BaseDictionary();
        entry->setObjectForCStringKey(BaseString::stringWithCString(metar), "METAR");
        entry->setObjectForCStringKey(new (0) BaseNumber(PlatformClock::current().wallSeconds() - 60), "TS");
        stored->setObjectForCStringKey(entry, id);
    }
    ASSERT_TRUE(stored->writeToFile(
        BaseString::stringWithCString((documents.path() + "/WeatherStationsCache.json").c_str()), BaseFormatJSON));
    BaseRef<WeatherStationsCache> cache = adoptRef(new WeatherStationsCache());
    BaseRef<WeatherSource> source = adoptRef(new WeatherSource(BaseString::stringWithCString(documents.path().c_str()),
                                                               BaseString::stringWithCString("http://127.0.0.1:9/weather"),
                                                               "TestPrefix", cache.get()));

    store->setBoolForKey(true, BaseString::stringWithCString("weatherOnMap"));
    auto* plain = BaseObject::autorelease(new WeatherStationsDrawHelper(store.get()));
    plain->setWeatherSource(source.get());
    addStation("LSGC", 300, 300);
    addStation("LSGG", 100, 100);
    addStation("LFLP", 400, 100);
    plain->drawInContext(cell, canvas.context(), nullptr);
    EXPECT_TRUE(nearly(pixel(300, 300), kInstrument, 2)) << pixel(300, 300);
    EXPECT_TRUE(nearly(pixel(100, 100), kVisual, 2)) << pixel(100, 100);
    EXPECT_TRUE(nearly(pixel(400, 100), kNoReport, 2)) << pixel(400, 100);

    // Without its source the same station has no report.
    plain->setWeatherSource(nullptr);
    DrawingImage again(512, 512);
    plain->drawInContext(cell, again.context(), nullptr);
    EXPECT_TRUE(nearly(again.at(300, 511 - 300), kNoReport, 2)) << again.at(300, 511 - 300);
}

TEST_F(WeatherStationsDrawHelperTest, TheSharedHelperReadsTheSharedWeatherSource)
{
    WeatherStationsDrawHelper* shared = WeatherStationsDrawHelper::sharedHelper();
    EXPECT_NE(shared->weatherSource(), nullptr);
    EXPECT_EQ(shared->weatherSource(), WeatherSource::sharedSource());
}

TEST_F(WeatherStationsDrawHelperTest, WithoutAWeatherSourceEveryStationHasNoReport)
{
    auto* plain = BaseObject::autorelease(new WeatherStationsDrawHelper(store.get()));
    EXPECT_EQ(plain->weatherStateForStation(BaseString::stringWithCString("LSGG")), 0);
    EXPECT_EQ(plain->weatherStateForStation(nullptr), 0);
}

} // namespace
