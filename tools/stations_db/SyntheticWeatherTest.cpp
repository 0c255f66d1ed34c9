#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "pelindor/services/FakeServicesTestSupport.h"
#include "pelindor/weather/WeatherObject.h"
#include "pelindor/weather/WeatherSource.h"
#include "pelindor/weather/WeatherStationsCache.h"
#include "pelindor/weather/WeatherTestSupport.h"
#include "pelindor/weather/WeatherToken.h"
#include "platform/testing/CapturingDiagnostics.h"
#include "platform/testing/TemporaryFolder.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/testing/BaseStringText.h"
#include "tools/stations_db/StationsToolTestSupport.h"

namespace {

class SyntheticWeatherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CommandResult written = writeStations(database(), {"--synthetic"});
        ASSERT_EQ(written.status, 0) << written.output;
    }

    // A name with the characters that would end a URI's path.
    std::string database() const { return folder_.file("stations ?#%41.sql"); }

    CommandResult answer(const std::string& time, const std::vector<std::string>& ids = {})
    {
        std::vector<std::string> words = {"python3", "synthetic_weather.py", "--stations", database(), "--time", time};
        words.insert(words.end(), ids.begin(), ids.end());
        return runCommand(words);
    }

    static BaseArray* stationIds(const std::vector<std::string>& ids)
    {
        auto* array = new (0) BaseArray();
        for (const std::string& id : ids)
            array->addObject(baseString(id));
        return array;
    }

    static std::vector<std::string> syntheticIds()
    {
        std::vector<std::string> ids;
        for (int number = 0; number < 30; ++number)
            ids.push_back(std::string("ZZ") + char('A' + number / 26) + char('A' + number % 26));
        return ids;
    }

    BaseAutoreleasePool pool_;
    TemporaryFolder folder_ {"synthetic-weather"};
};

// Around the turn of a month and of a year, and in the middle of a month:
// every group of every report decodes, each report says it is not for
// navigation, and the stations' weather ranges from good to poor.
TEST_F(SyntheticWeatherTest, EveryGeneratedReportDecodesWhole)
{
    struct Case {
        const char* time;
        int64_t now;
        const char* metarTime;
    };
    const Case cases[] = {
        {"2026-12-31T23:55Z", utcSeconds(2026, 12, 31, 23, 55), "2026/12/31 23:50 utc"},
        {"2026-02-28T19:10Z", utcSeconds(2026, 2, 28, 19, 10), "2026/02/28 18:50 utc"},
        {"2026-07-15T08:20Z", utcSeconds(2026, 7, 15, 8, 20), "2026/07/15 08:20 utc"},
    };
    std::set<int> states;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        InstalledClock clock(c.now);
        CommandResult result = answer(c.time);
        ASSERT_EQ(result.status, 0) << result.output;
        CapturingDiagnostics diagnostics;
        auto* body = new (0) BaseBuffer(result.output.data(), static_cast<uint32_t>(result.output.size()));
        BaseDictionary* reports = WeatherSource::reportsFromAnswer(body, stationIds(syntheticIds()));
        ASSERT_NE(reports, nullptr);
        EXPECT_EQ(reports->count(), 30u);
        EXPECT_EQ(diagnostics.text(), "");
        for (const std::string& id : syntheticIds()) {
            SCOPED_TRACE(id);
            auto* report = static_cast<WeatherObject*>(reports->objectForKey(baseString(id)));
            ASSERT_NE(report, nullptr);
            EXPECT_EQ(textOf(report->timeText()), c.metarTime);
            EXPECT_NE(textOf(report->metarText()).find("NOT FOR NAVIGATION"), std::string::npos);
            EXPECT_NE(textOf(report->tafText()).find("NOT FOR NAVIGATION"), std::string::npos);
            int validities = 0;
            for (BaseArray::ConstIterator it(report->tafTokens()); it; it.next())
                validities += static_cast<WeatherToken*>(it.object())->kind() == WeatherToken::Validity;
            // The forecast's period, its change and its probable spell.
            EXPECT_EQ(validities, 3);
            states.insert(report->getWeatherState());
        }
    }
    EXPECT_EQ(states, (std::set<int> {1, 2, 3}));
}

TEST_F(SyntheticWeatherTest, TheSameHalfHourGivesTheSameReportsAndUnknownIdsNone)
{
    CommandResult first = answer("2026-12-15T11:21Z", {"ZZAA", "LFMN", "ZZAB"});
    CommandResult again = answer("2026-12-15T11:49Z", {"ZZAA", "LFMN", "ZZAB"});
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_EQ(first.output, again.output);
    CommandResult later = answer("2026-12-15T11:50Z", {"ZZAA", "LFMN", "ZZAB"});
    EXPECT_NE(first.output, later.output);

    InstalledClock clock(utcSeconds(2026, 12, 15, 11, 21));
    auto* body = new (0) BaseBuffer(first.output.data(), static_cast<uint32_t>(first.output.size()));
    BaseDictionary* reports = WeatherSource::reportsFromAnswer(body, stationIds({"ZZAA", "LFMN", "ZZAB"}));
    ASSERT_NE(reports, nullptr);
    EXPECT_EQ(reports->count(), 2u);
    EXPECT_EQ(reports->objectForKey(baseString("LFMN")), nullptr);

    CommandResult noDatabase = runCommand({"python3", "synthetic_weather.py", "--stations", folder_.file("absent.sql")});
    EXPECT_EQ(noDatabase.status, 1);
    EXPECT_NE(noDatabase.output.find("cannot read"), std::string::npos) << noDatabase.output;
}

// The services fake serves the same reports over plain HTTP beside its
// HTTPS services, and the weather source reads them from there.
TEST_F(SyntheticWeatherTest, TheServicesFakeServesTheReportsToTheWeatherSource)
{
    const std::vector<std::string> ids = {"ZZAA", "LFMN", "ZZBD"};
    CommandResult expected = answer("2026-12-15T11:20Z", ids);
    ASSERT_EQ(expected.status, 0) << expected.output;
    FakeServices fake({"--stations", database(), "--weather-time", "2026-12-15T11:20Z"});
    ASSERT_TRUE(fake.ok());
    EXPECT_EQ(fake.weatherURL().rfind("http://127.0.0.1:", 0), 0u) << fake.weatherURL();

    InstalledClock clock(utcSeconds(2026, 12, 15, 11, 25));
    BaseRef<WeatherStationsCache> cache = adoptRef(new WeatherStationsCache());
    BaseRef<WeatherSource> source =
        adoptRef(new WeatherSource(baseString(folder_.file("documents")), baseString(fake.weatherURL()),
                                   WeatherSource::kAuthenticatorPrefix, cache.get()));
    BaseDictionary* received = source->fetchReports(stationIds(ids));
    auto* body = new (0) BaseBuffer(expected.output.data(), static_cast<uint32_t>(expected.output.size()));
    BaseDictionary* reports = WeatherSource::reportsFromAnswer(body, stationIds(ids));
    ASSERT_NE(reports, nullptr);
    // The station the database lacks gets no report, there as here.
    EXPECT_EQ(received->count(), 2u);
    EXPECT_EQ(received->objectForKey(baseString("LFMN")), nullptr);
    for (const char* id : {"ZZAA", "ZZBD"}) {
        SCOPED_TRACE(id);
        auto* fetched = dynamic_cast<WeatherObject*>(received->objectForKey(baseString(id)));
        auto* generated = static_cast<WeatherObject*>(reports->objectForKey(baseString(id)));
        ASSERT_NE(fetched, nullptr);
        ASSERT_NE(generated, nullptr);
        EXPECT_EQ(textOf(fetched->metarText()), textOf(generated->metarText()));
        EXPECT_EQ(textOf(fetched->tafText()), textOf(generated->tafText()));
        EXPECT_EQ(source->getWeatherObject(baseString(id)), fetched);
    }
}

} // namespace
