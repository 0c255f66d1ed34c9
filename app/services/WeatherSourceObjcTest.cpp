#include "app/services/WeatherSourceObjc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/services/WeatherScreensTestSupport.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/testing/BuildFolders.h"
#include "platform/testing/NSStringText.h"

namespace {

class WeatherSourceObjcTest : public WeatherScreensTest {
protected:
    void SetUp() override
    {
        WeatherScreensTest::SetUp();
        // The symbols of the application's resources, at the phone's scale of 2.
        for (const char* state : {"d", "v", "m", "i"}) {
            const std::string name = std::string("meteo_") + state + "@2x.png";
            std::filesystem::copy_file(BuildFolders::resources() + "/" + name,
                                       NSBundle::mainBundle()->resourcePath()->text() + "/" + name);
        }
        UIDeviceProfile retina = UIDeviceProfile::tallPhone();
        retina.scale = 2;
        UIDevice::currentDevice()->setProfile(retina);
        bridge_ = makeRef<WeatherSourceObjc>(source_.get(), cache_.get());
    }
    void TearDown() override
    {
        bridge_.reset();
        WeatherScreensTest::TearDown();
    }

    Ref<WeatherSourceObjc> bridge_;
};

}  // namespace

TEST_F(WeatherSourceObjcTest, SymbolsFollowTheWeatherStateOfEachStation)
{
    const auto& symbols = bridge_->getWeatherSymbols();
    for (const auto& symbol : symbols)
        ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(symbols[0]->size().width, 20);

    fiveStations();
    struct Case {
        const char* id;
        int state;
    };
    for (const Case& c : {Case{"LSGG", 1}, Case{"LSZH", 2}, Case{"EGLL", 3}, Case{"LFSB", 0}, Case{"EDDF", 0},
                          Case{"ZZZZ", 0}}) {
        EXPECT_EQ(bridge_->getWeatherStateByID(nsString(c.id).get()), c.state) << c.id;
        EXPECT_EQ(bridge_->getWeatherSymbolByID(nsString(c.id).get()), symbols[static_cast<std::size_t>(c.state)].get())
            << c.id;
    }
    EXPECT_EQ(bridge_->getWeatherStateByID(nullptr), 0);
}

TEST_F(WeatherSourceObjcTest, NearbyStationsComeFromTheCacheAroundTheCentre)
{
    EXPECT_EQ(bridge_->getNearbyStations()->count(), 0u);
    // Around Bern, 120 NM (the cache loads at least 300): the Swiss and Basel stations, not London or Frankfurt.
    bridge_->setCacheRadius(100);
    bridge_->updateWithCenterAtLat(46.95, 7.45, 120);
    Ref<NSArray> stations = bridge_->getNearbyStations();
    std::string ids;
    for (std::size_t i = 0; i < stations->count(); ++i) {
        auto* record = dynamic_cast<NSDictionary*>(stations->objectAtIndex(i).get());
        ASSERT_NE(record, nullptr);
        auto* id = dynamic_cast<NSString*>(record->objectForKey(nsString("waypoint_id").get()).get());
        ASSERT_NE(id, nullptr);
        ids += id->text() + " ";
    }
    EXPECT_EQ(ids, "LSGG LSZH LFSB ");
    bridge_->clearNearbyStations();
    EXPECT_EQ(bridge_->getNearbyStations()->count(), 0u);
}

TEST_F(WeatherSourceObjcTest, RefreshFetchesTheStaleStationsOnceAtATime)
{
    // Nothing stale: no request.
    bridge_->refreshStationsDataIfNeeded(nullptr);
    EXPECT_FALSE(bridge_->requestInProgress());

    favour({"LSGG", "EGLL"});
    answer({"LSGG", "EGLL"}, std::string("{\"LSGG\": {\"metars\": [\"") + kGoodMetar + "\"]}}");
    bridge_->refreshStationsDataIfNeeded(nullptr);
    EXPECT_TRUE(bridge_->requestInProgress());
    // While it runs, another call starts nothing.
    bridge_->refreshStationsDataIfNeeded(nullptr);
    ASSERT_TRUE(runUntil([&] { return !bridge_->requestInProgress(); }));
    EXPECT_EQ(server_.requestCount(), 1);
    EXPECT_EQ(bridge_->getWeatherStateByID(nsString("LSGG").get()), 1);
    EXPECT_NE(TemporaryDevice::readFile(documentsFile("WeatherStationsCache.json")).find("LSGG 151050Z"),
              std::string::npos);
}
