// What the weather screens' tests share (header only): a tall phone whose
// window shows the list in a navigation controller, its device with its own
// resources holding a small "stations.sql", a manual clock at a fixed UTC
// moment, a scripted plain-HTTP weather service, and a weather source and its
// stations cache over them.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/services/WeatherController.h"
#include "app/services/WeatherDisplayMode.h"
#include "pelindor/weather/WeatherSource.h"
#include "app/testing/ScreenHarness.h"
#include "pelindor/weather/WeatherStationsCache.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/PlatformClock.h"
#include "qlx/client/ClientTestSupport.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/sql/SQLWrapper.h"
#include "qlx/storage/StoragePaths.h"

// 2026-12-15 11:00:00 UTC, half an hour after the reports below.
constexpr double kWeatherNow = 1797332400.0;

// One METAR of each weather state, and their stations.
inline const char* const kGoodMetar = "LSGG 151050Z 24005KT 9999 FEW040 05/01 Q1021 NOSIG";
inline const char* const kMarginalMetar = "LSZH 151050Z 27010KT 4000 BR BKN020 04/03 Q1015";
inline const char* const kPoorMetar = "EGLL 151050Z 18008KT 1500 FG OVC003 08/08 Q1009";
inline const char* const kGenevaTaf = "TAF LSGG 151100Z 1512/1618 24008KT 9999 FEW040 BECMG 1520/1522 VRB03KT";

class WeatherScreensTest : public ::testing::Test {
protected:
    WeatherScreensTest() : clock_(kWeatherNow) { PlatformClock::setCurrent(&clock_); }
    ~WeatherScreensTest() override { PlatformClock::setCurrent(nullptr); }

    void SetUp() override
    {
        previousResources_ = BaseRef<BaseString>::retain(StoragePaths::resourcesPath());
        const std::string resources = harness_.device().useOwnResources();
        StoragePaths::setResourcesPath(BaseString::stringWithCString(resources.c_str()));
        createStations(resources + "/stations.sql");
        documents_ = harness_.home() + "/Documents";
        std::filesystem::create_directories(documents_);

        cache_ = adoptRef(new WeatherStationsCache());
        source_ = adoptRef(new WeatherSource(BaseString::stringWithCString(documents_.c_str()),
                                             BaseString::stringWithCString(server_.url("/weather").c_str()),
                                             "TestsOnly-001", cache_.get()));
        // The screens' own sensors manager, which writes the elevations in
        // the unit of the settings; it ends with the test.
        sensors_ = makeRef<SensorsManager>();
        list_ = makeRef<WeatherController>(source_.get(), sensors_);
        navigation_ = WeatherController::navigationControllerWithList(list_);
        harness_.show(navigation_);
    }

    void TearDown() override
    {
        if (UIResponder* responder = UIResponder::currentFirstResponder())
            responder->resignFirstResponder();
        // Work still queued for the main thread runs before the screens go.
        drainMainQueue();
        harness_.leave();
        navigation_.reset();
        list_.reset();
        sensors_.reset();
        source_ = nullptr;
        cache_ = nullptr;
        StoragePaths::setResourcesPath(previousResources_.get());
    }

    // Stations of the database: id, name, latitude, longitude, elevation (m).
    static void createStations(const std::string& path)
    {
        BaseAutoreleasePool pool;
        BaseRef<SQLWrapper> database = adoptRef(new SQLWrapper(
            BaseString::stringWithCString(path.c_str()), 0x6,
            "BEGIN; CREATE TABLE waypoints (waypoint_id TEXT, waypoint_name TEXT, waypoint_latitude REAL, "
            "waypoint_longitude REAL, waypoint_elevation REAL);"
            "INSERT INTO waypoints VALUES ('LSGG', 'Geneva', 46.238, 6.109, 411),"
            " ('LSZH', 'Zurich', 47.464, 8.549, 432), ('EGLL', 'London Heathrow', 51.47, -0.454, 25),"
            " ('LFSB', 'Basel Mulhouse', 47.59, 7.529, 270), ('EDDF', 'Frankfurt Main', 50.033, 8.57, 111); COMMIT;"));
        ASSERT_TRUE(database->open());
    }

    // The answer of the service to a request for these stations.
    void answer(const std::vector<const char*>& ids, const std::string& json)
    {
        BaseAutoreleasePool pool;
        const std::string url = source_->requestURLForStations(idArray(ids))->cString();
        const std::string origin = server_.url("");
        ASSERT_EQ(url.rfind(origin, 0), 0u) << url;
        server_.setResource(url.substr(origin.size()), json);
    }

    static BaseArray* idArray(const std::vector<const char*>& ids)
    {
        auto* array = new (0) BaseArray();
        for (const char* id : ids)
            array->addObject(BaseString::stringWithCString(id));
        return array;
    }

    // Favourites by search, one station each; then their reports fetched.
    void favour(const std::vector<const char*>& ids)
    {
        BaseAutoreleasePool pool;
        for (const char* id : ids)
            ASSERT_EQ(source_->addFavouritesMatching(BaseString::stringWithCString(id)), 1) << id;
    }
    void fetch(const std::vector<const char*>& ids)
    {
        BaseAutoreleasePool pool;
        (void)source_->fetchReports(idArray(ids));
    }

    // Every state: LSGG good, LSZH marginal, EGLL poor, LFSB a report
    // without a METAR, EDDF no report at all.
    void fiveStations()
    {
        const std::vector<const char*> ids{"LSGG", "LSZH", "EGLL", "LFSB", "EDDF"};
        favour(ids);
        answer(ids, std::string("{\"LSGG\": {\"metars\": [\"") + kGoodMetar + "\"], \"tafs\": [\"" + kGenevaTaf +
                        "\"]}, \"LSZH\": {\"metars\": [\"" + kMarginalMetar + "\"], \"tafs\": []}, \"EGLL\": {\"metars\": [\"" +
                        kPoorMetar + "\"]}, \"LFSB\": {\"metars\": [], \"tafs\": []}}");
        fetch(ids);
        list_->stationList()->reloadData();
    }

    // Runs the main run loop until the condition holds; false when the
    // bound passed first.
    static bool runUntil(const std::function<bool()>& condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            NSRunLoop::mainRunLoop()->runOnce();
        }
        return true;
    }
    static void drainMainQueue()
    {
        while (NSRunLoop::mainRunLoop()->runOnce()) {
        }
    }

    UITableView* table() const { return list_->stationList(); }
    std::string documentsFile(const char* name) const { return documents_ + "/" + name; }

    // Everything the tests make through the base library is owned by its pool until the fixture goes.
    ScreenHarness harness_ {UIDeviceProfile::tallPhone()};
    ManualClock clock_;
    ScriptedHttpServer server_;
    std::string documents_;
    BaseRef<BaseString> previousResources_;
    BaseRef<WeatherStationsCache> cache_;
    BaseRef<WeatherSource> source_;
    Ref<SensorsManager> sensors_;
    Ref<WeatherController> list_;
    Ref<UINavigationController> navigation_;
};
