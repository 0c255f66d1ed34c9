#include "pelindor/weather/WeatherSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "pelindor/weather/WeatherObject.h"
#include "pelindor/weather/WeatherStationsCache.h"
#include "pelindor/weather/WeatherStationsLoader.h"
#include "pelindor/weather/WeatherTestSupport.h"
#include "platform/testing/BuildFolders.h"
#include "platform/testing/TemporaryFolder.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseRef.h"
#include "qlx/eventloop/BaseEventLoop.h"
#include "qlx/sql/SQLWrapper.h"
#include "qlx/storage/StoragePaths.h"
#include "qlx/testing/BaseStringText.h"
#include "qlx/testing/NotificationCounter.h"
#include "qlx/testing/ServerProcess.h"

namespace {

// The weather service on loopback (the weather part of
// tools/fake_services/fake_services.py): it checks the authenticator,
// answers what the test last wrote and logs each request.
class FakeWeatherService {
public:
    FakeWeatherService(const std::string& folder, const char* prefix)
        : answer_(folder + "/answer.json"), log_(folder + "/requests.log")
    {
        setAnswer("{}");
        server_ = std::make_unique<ServerProcess>(
            std::vector<std::string> {"python3", BuildFolders::source().string() + "/tools/fake_services/fake_services.py",
                                      "--weather-only", "--weather-prefix", prefix, "--weather-answer", answer_,
                                      "--weather-log", log_, "--until-stdin-closes"},
            1);
        const std::vector<std::string>& lines = server_->lines();
        const std::size_t at = lines.empty() ? std::string::npos : lines[0].find("http://");
        if (at != std::string::npos)
            baseURL_ = lines[0].substr(at);
    }

    bool ok() const { return !baseURL_.empty(); }
    // "http://127.0.0.1:<port>/weather".
    const std::string& baseURL() const { return baseURL_; }
    void setAnswer(const std::string& body) { std::ofstream(answer_, std::ios::trunc) << body; }
    std::vector<std::string> requests() const
    {
        std::vector<std::string> lines;
        std::ifstream log(log_);
        for (std::string line; std::getline(log, line);)
            lines.push_back(line);
        return lines;
    }

private:
    std::string answer_, log_;
    std::unique_ptr<ServerProcess> server_;
    std::string baseURL_;
};

constexpr const char* kPrefix = "TestPrefix123";

class WeatherSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BaseEventLoop::mainLoop();
        std::filesystem::create_directories(resources_);
        std::filesystem::create_directories(documents_);
        BaseRef<SQLWrapper> database = adoptRef(new SQLWrapper(
            baseString(resources_ + "/stations.sql"), 0x6,
            "BEGIN; CREATE TABLE waypoints (id INTEGER PRIMARY KEY, waypoint_id TEXT, waypoint_name TEXT, "
            "waypoint_type INTEGER, waypoint_latitude REAL, waypoint_longitude REAL, waypoint_elevation REAL);"
            "INSERT INTO waypoints VALUES (1, 'LFMN', 'Nice Cote d''Azur', 1, 43.658, 7.216, 12),"
            "(2, 'LFMD', 'Cannes Mandelieu', 1, 43.542, 6.953, 13), (3, 'LIMG', 'Albenga', 1, 44.050, 8.127, 148),"
            "(4, 'LFML', 'Marseille Provence', 1, 43.436, 5.215, 74), (5, 'LSZH', 'Zurich 100% Kloten', 1, 47.46, "
            "8.55, 1416), (6, 'EGLL', 'London Heathrow', 1, 51.47, -0.45, 83); COMMIT;"));
        ASSERT_TRUE(database->open());
        StoragePaths::setResourcesPath(baseString(resources_));
    }

    BaseRef<WeatherStationsCache> makeCache() { return adoptRef(new WeatherStationsCache()); }

    BaseRef<WeatherSource> makeSource(WeatherStationsCache* cache, const std::string& url = "http://127.0.0.1:9/weather")
    {
        return adoptRef(new WeatherSource(baseString(documents_), baseString(url), kPrefix, cache));
    }

    // The timer's tick, and the download it may start, to its end: a
    // download left running would announce itself in a later test, or run
    // on past the process's end.
    static void tick(WeatherSource* source)
    {
        source->onTimer();
        if (source->isStarted())
            source->waitForState(BaseThread::Finished);
    }

    static std::vector<std::string> texts(BaseArray* array)
    {
        std::vector<std::string> result;
        for (BaseArray::ConstIterator it(array); it; it.next())
            result.push_back(textOf(static_cast<BaseString*>(it.object())));
        return result;
    }

    static BaseArray* ids(std::initializer_list<const char*> list)
    {
        auto* array = new (0) BaseArray();
        for (const char* id : list)
            array->addObject(baseString(id));
        return array;
    }

    std::string file(const char* name) const
    {
        std::ifstream in(documents_ + "/" + name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    BaseAutoreleasePool pool_;
    InstalledClock clock_ {std::floor(PlatformClock::current().wallSeconds())};
    TemporaryFolder folder_ {"pelindor-weather"};
    const std::string resources_ = folder_.path() + "/resources";
    const std::string documents_ = folder_.path() + "/documents";
};

TEST_F(WeatherSourceTest, TheRequestCarriesTheAuthenticatorOfTheUtcDate)
{
    InstalledClock march(utcSeconds(2025, 3, 7, 23, 59));
    BaseRef<WeatherStationsCache> cache = makeCache();
    BaseRef<WeatherSource> source = makeSource(cache.get(), "http://weather.test/weather");
    EXPECT_EQ(textOf(source->requestURLForStations(ids({"LSZH", "LSGG", "LFSB"}))),
              "http://weather.test/weather/4d9cdc2bc303d505819a3ec8c2c3f53e/find?stations=LSZH-LSGG-LFSB");
}

TEST_F(WeatherSourceTest, StationsToReloadAreFavouritesFirstThenTheAreaOnceEach)
{
    BaseRef<WeatherStationsCache> cache = makeCache();
    BaseRef<WeatherSource> source = makeSource(cache.get());
    EXPECT_EQ(source->stationsToReload()->count(), 0u);
    EXPECT_EQ(source->addFavouritesMatching(baseString("LIMG")), 1);
    EXPECT_EQ(source->addFavouritesMatching(baseString("LSZH")), 1);
    cache->updateWithCenter(43.7, 7.2, 20);
    EXPECT_EQ(texts(source->stationsToReload()), (std::vector<std::string> {"LIMG", "LSZH", "LFMN", "LFMD", "LFML"}));

    // A report exactly 1800 s old stays; one second more and it is asked for.
    auto* stored = new (0) BaseDictionary();
    for (const char* id : {"LIMG", "LSZH", "LFMN", "LFMD", "LFML"}) {
        auto* entry = new (0) BaseDictionary();
        entry->setObjectForCStringKey(new (0) BaseNumber(PlatformClock::current().wallSeconds()), "TS");
        stored->setObjectForCStringKey(entry, id);
    }
    ASSERT_TRUE(stored->writeToFile(baseString(documents_ + "/WeatherStationsCache.json"), BaseFormatJSON));
    BaseRef<WeatherSource> reloaded = makeSource(cache.get());
    EXPECT_EQ(reloaded->stationsToReload()->count(), 0u);
    clock_.clock().advance(WeatherSource::kReloadAge);
    EXPECT_EQ(reloaded->stationsToReload()->count(), 0u);
    clock_.clock().advance(1);
    EXPECT_EQ(texts(reloaded->stationsToReload()), (std::vector<std::string> {"LIMG", "LSZH", "LFMN", "LFMD", "LFML"}));
}

TEST_F(WeatherSourceTest, SearchesTakeTheTextLiterally)
{
    BaseRef<WeatherStationsCache> cache = makeCache();
    BaseRef<WeatherSource> source = makeSource(cache.get());
    struct Case {
        const char* text;
        int added;
        std::vector<std::string> favourites;
    };
    const std::vector<Case> cases = {
        {"LFM", 0, {}},
        {"LFMX", 0, {}},
        {"LFMN", 1, {"LFMN"}},
        {"LFMN", 0, {"LFMN"}},
        {"Cote d'Azur", 0, {"LFMN"}},
        {"%%%%", 0, {"LFMN"}},
        {"100%", 1, {"LFMN", "LSZH"}},
        {"andel", 1, {"LFMN", "LSZH", "LFMD"}},
        {"' OR 1=1 --", 0, {"LFMN", "LSZH", "LFMD"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(source->addFavouritesMatching(baseString(c.text)), c.added);
        EXPECT_EQ(texts(source->favouriteStations()), c.favourites);
    }
    // Every station whose id begins with the text, not only the first.
    EXPECT_EQ(source->addFavouritesMatching(baseString("LFM_")), 0);
    BaseRef<WeatherStationsCache> other = makeCache();
    EXPECT_EQ(other->loader()->searchStations(baseString("LFM"))->count(), 3u);
    EXPECT_EQ(textOf(static_cast<BaseString*>(
                  source->stationInfo(baseString("LIMG"))->objectForCStringKey("waypoint_name"))),
              "Albenga");
    EXPECT_EQ(source->stationInfo(baseString("LIMG' OR '1'='1")), nullptr);

    source->removeFavouriteAtIndex(7);
    source->removeFavouriteAtIndex(0);
    EXPECT_EQ(texts(source->favouriteStations()), (std::vector<std::string> {"LSZH", "LFMD"}));
    EXPECT_EQ(file("WeatherStations.json").find("LFMN"), std::string::npos);
    EXPECT_NE(file("WeatherStations.json").find("LFMD"), std::string::npos);
}

TEST_F(WeatherSourceTest, AnswersStoreWhatTheyHoldAndBrokenOnesKeepTheEarlierReports)
{
    FakeWeatherService service(folder_.path(), kPrefix);
    ASSERT_TRUE(service.ok()) << "python3 did not start the weather fake";
    BaseRef<WeatherStationsCache> cache = makeCache();
    BaseRef<WeatherSource> source = makeSource(cache.get(), service.baseURL());
    service.setAnswer(R"({"LFMN": {"metars": ["METAR LFMN 121150Z 24012KT 9999 FEW040 12/05 Q1018"],
                                   "tafs": ["TAF LFMN 121100Z 1212/1318 24010KT 9999 FEW030"]},
                          "LFMD": {"metars": ["LFMD 121150Z 00000KT 0800 FG OVC002 08/08 Q1020"]}})");
    BaseDictionary* received = source->fetchReports(ids({"LFMN", "LFMD", "LIMG"}));
    EXPECT_EQ(received->count(), 2u);
    ASSERT_NE(source->getWeatherObject(baseString("LFMN")), nullptr);
    EXPECT_EQ(source->getWeatherObject(baseString("LFMN"))->getWeatherState(), 1);
    EXPECT_EQ(source->getWeatherObject(baseString("LFMN"))->tafTokens()->count(), 6u);
    EXPECT_EQ(source->getWeatherObject(baseString("LFMD"))->getWeatherState(), 3);
    EXPECT_EQ(source->getWeatherObject(baseString("LIMG")), nullptr);
    EXPECT_EQ(service.requests(), (std::vector<std::string> {"LFMN-LFMD-LIMG ok"}));

    struct Mode {
        const char* name;
        const char* body;
        unsigned received;
    };
    const Mode modes[] = {
        {"empty body", "", 0},
        {"not JSON", "<html>busy</html>", 0},
        {"not an object", "[1, 2]", 0},
        {"entry not an object", R"({"LFMN": "down", "LFMD": 3})", 0},
        {"missing arrays", R"({"LFMN": {}, "LFMD": {"metars": "METAR", "tafs": [7]}})", 2},
    };
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.name);
        WeatherObject* before = source->getWeatherObject(baseString("LFMN"));
        service.setAnswer(mode.body);
        EXPECT_EQ(source->fetchReports(ids({"LFMN", "LFMD"}))->count(), mode.received);
        WeatherObject* after = source->getWeatherObject(baseString("LFMN"));
        if (mode.received == 0) {
            EXPECT_EQ(after, before);
        } else {
            ASSERT_NE(after, before);
            EXPECT_EQ(after->metarText(), nullptr);
            EXPECT_EQ(after->getWeatherState(), 0);
            EXPECT_EQ(source->getWeatherObject(baseString("LFMD"))->tafTokens()->count(), 0u);
        }
    }

    // A source with another prefix is refused and keeps what it had.
    BaseRef<WeatherSource> stranger =
        adoptRef(new WeatherSource(baseString(folder_.path()), baseString(service.baseURL()), "OtherPrefix12", cache.get()));
    EXPECT_EQ(stranger->fetchReports(ids({"LFMN"}))->count(), 0u);
    EXPECT_EQ(service.requests().back(), "LFMN refused");
}

TEST_F(WeatherSourceTest, TheTimerSavesAndDownloadsOnItsOwnThreadThenAnnounces)
{
    FakeWeatherService service(folder_.path(), kPrefix);
    ASSERT_TRUE(service.ok()) << "python3 did not start the weather fake";
    BaseRef<WeatherStationsCache> cache = makeCache();
    BaseRef<WeatherSource> source = makeSource(cache.get(), service.baseURL());
    // What earlier loads of stations caches posted is delivered first.
    for (int tick = 0; tick < 3; ++tick) {
        clock_.clock().advance(1);
        BaseEventLoop::mainLoop()->runOnce();
    }
    BaseRef<NotificationCounter> counter = adoptRef(new NotificationCounter(&kStationsCacheDidUpdateNotification));

    // Nothing to fetch: the document is saved all the same, no request.
    source->onTimer();
    EXPECT_FALSE(source->isStarted());
    auto* saved = dynamic_cast<BaseDictionary*>(
        BaseObject::objectWithContentsOfFile(baseString(documents_ + "/WeatherStationsCache.json"), nullptr));
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->count(), 0u);
    EXPECT_TRUE(service.requests().empty());

    ASSERT_EQ(source->addFavouritesMatching(baseString("LIMG")), 1);
    service.setAnswer(R"({"LIMG": {"metars": ["METAR LIMG 121150Z 9999 BKN008 Q1018"]}})");
    source->onTimer();
    source->waitForState(BaseThread::Finished);
    EXPECT_EQ(service.requests(), (std::vector<std::string> {"LIMG ok"}));
    EXPECT_EQ(source->getWeatherObject(baseString("LIMG"))->getWeatherState(), 3);
    for (int tick = 0; tick < 100 && counter->count == 0; ++tick) {
        clock_.clock().advance(1);
        BaseEventLoop::mainLoop()->runOnce();
    }
    EXPECT_EQ(counter->count, 1);

    // Fresh now: the next tick asks for nothing and saves the report.
    source->onTimer();
    EXPECT_EQ(service.requests().size(), 1u);
    EXPECT_NE(file("WeatherStationsCache.json").find("BKN008"), std::string::npos);
}

TEST_F(WeatherSourceTest, WithoutADocumentsFolderNothingIsReadOrWritten)
{
    // As the shared source is when it is made before the storage paths.
    BaseRef<WeatherStationsCache> cache = makeCache();
    BaseRef<WeatherSource> source = adoptRef(new WeatherSource(nullptr, baseString("http://127.0.0.1:9/weather"),
                                                               kPrefix, cache.get()));
    EXPECT_EQ(source->favouriteStations()->count(), 0u);
    ASSERT_EQ(source->addFavouritesMatching(baseString("LFMD")), 1);
    tick(source.get());
    EXPECT_EQ(texts(source->favouriteStations()), (std::vector<std::string> {"LFMD"}));
    EXPECT_TRUE(std::filesystem::is_empty(documents_));
}

TEST_F(WeatherSourceTest, TheDocumentsReadBackAndKeepTheFavourites)
{
    BaseRef<WeatherStationsCache> cache = makeCache();
    {
        BaseRef<WeatherSource> source = makeSource(cache.get());
        ASSERT_EQ(source->addFavouritesMatching(baseString("LFMD")), 1);
        ASSERT_EQ(source->addFavouritesMatching(baseString("LIMG")), 1);
    }
    const std::string favourites = file("WeatherStations.json");
    ASSERT_NE(favourites.find("LIMG"), std::string::npos);

    // No reports file yet: the favourites are read, and a save keeps them.
    {
        BaseRef<WeatherSource> source = makeSource(cache.get());
        EXPECT_EQ(texts(source->favouriteStations()), (std::vector<std::string> {"LFMD", "LIMG"}));
        tick(source.get());
        EXPECT_EQ(file("WeatherStations.json"), favourites);
    }
    // A reports file that does not parse: the favourites stay too.
    std::ofstream(documents_ + "/WeatherStationsCache.json", std::ios::trunc) << "{broken";
    {
        BaseRef<WeatherSource> source = makeSource(cache.get());
        EXPECT_EQ(texts(source->favouriteStations()), (std::vector<std::string> {"LFMD", "LIMG"}));
        tick(source.get());
        EXPECT_EQ(file("WeatherStations.json"), favourites);
    }
    // A favourites file that does not parse is left for the user to replace.
    std::ofstream(documents_ + "/WeatherStations.json", std::ios::trunc) << "[\"LFMD\", ";
    {
        BaseRef<WeatherSource> source = makeSource(cache.get());
        EXPECT_TRUE(source->favouriteStations()->count() == 0);
        tick(source.get());
        EXPECT_EQ(file("WeatherStations.json"), "[\"LFMD\", ");
    }

    // Reports: a young one is read back, one of 36 hours is dropped on save.
    auto* stored = new (0) BaseDictionary();
    const double now = PlatformClock::current().wallSeconds();
    const std::pair<const char*, double> ages[] = {{"LFMN", 100}, {"LFMD", WeatherObject::kValiditySeconds - 10}};
    for (const auto& [id, age] : ages) {
        auto* entry = new (0) BaseDictionary();
        entry->setObjectForCStringKey(baseString("METAR X 121150Z 9999 FEW040"), "METAR");
        entry->setObjectForCStringKey(new (0) BaseNumber(now - age), "TS");
        stored->setObjectForCStringKey(entry, id);
    }
    ASSERT_TRUE(stored->writeToFile(baseString(documents_ + "/WeatherStationsCache.json"), BaseFormatJSON));
    BaseRef<WeatherSource> source = makeSource(cache.get());
    EXPECT_EQ(source->reports()->count(), 2u);
    clock_.clock().advance(10);
    tick(source.get());
    // Still shown, no longer stored.
    EXPECT_NE(source->getWeatherObject(baseString("LFMD")), nullptr);
    EXPECT_EQ(file("WeatherStationsCache.json").find("LFMD"), std::string::npos);
    EXPECT_NE(file("WeatherStationsCache.json").find("LFMN"), std::string::npos);
}

} // namespace
