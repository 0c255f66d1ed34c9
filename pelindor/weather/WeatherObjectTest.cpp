#include "pelindor/weather/WeatherObject.h"

#include <gtest/gtest.h>

#include <string>

#include "pelindor/weather/WeatherTestSupport.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseRef.h"
#include "qlx/testing/BaseStringText.h"

namespace {

const std::string kHead =
    "<!DOCTYPE html><html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"en-US\" lang=\"en-US\"><head><STYLE "
    "type=\"text/css\">ul {list-style-type: none;padding-left: 0;margin: 3px 0 0;}body {text-shadow: #fffefe 0 1px "
    "0;color: #000;background: #eaeaea -webkit-gradient(linear,left bottom,left top,color-stop(1.0, "
    "rgb(200,200,200)),color-stop(0.8, rgba(235,235,235,0))) no-repeat;font: 14px \"Helvetica Neue\", Helvetica, "
    "Arial, Geneva, sans-serif;padding: 0;}ul span{margin: 0;padding: 0;}.type {display: inline-block;min-width: "
    "90px;font-weight: bold;font-size: 12px;text-align: right;margin-right: 12px;}li{display: "
    "block;}span.Validity{}span.Time{font-weight: bold;font-style: italic;}li.Trend {margin-top: "
    "7px;margin-bottom: 2px;}</STYLE></head><body>";

std::string item(const std::string& type, const std::string& text)
{
    return "<li class=\"" + type + "\"><span class=\"type\">" + type + ":</span><span class=\"content\">" + text +
           "</span></li>";
}

class WeatherObjectTest : public ::testing::Test {
protected:
    BaseAutoreleasePool pool_;
    InstalledClock clock_ {utcSeconds(2025, 1, 12, 12, 0)};

    BaseRef<WeatherObject> report(const char* metar, const char* taf)
    {
        BaseRef<WeatherObject> object = adoptRef(new WeatherObject());
        object->setStationId(baseString("LSZH"));
        if (metar)
            object->parseMetar(baseString(metar));
        if (taf)
            object->parseTaf(baseString(taf));
        return object;
    }
};

TEST_F(WeatherObjectTest, TheDecodedPageListsTheGroupsAfterTheStation)
{
    BaseRef<WeatherObject> object = report("METAR LSZH 121150Z 24012KT 9999 NOSIG",
                                           "TAF LSZH 121100Z 1212/1318 TEMPO 1214/1218 4000");
    const std::string expected =
        kHead + "<b>Station LSZH</b><br><br>Current weather (METAR)<br><ul>" +
        item("Time", "2025/01/12 11:50 utc") + item("Wind", "240° at 12 kt") + item("Visibility", "10km or more") +
        "<li class=\"Trend\">No significant changes</li></ul><br>Forecast (TAF)<br><ul>" +
        item("Time", "2025/01/12 11:00 utc") + item("Validity", "2025-01-12 12:00 to 2025-01-13 18:00 utc") +
        "<li class=\"Trend\">Temporary</li>" + item("Validity", "2025-01-12 14:00 to 18:00 utc") +
        item("Visibility", "4000 meters") + "</ul></body>";
    EXPECT_EQ(textOf(object->htmlReport()), expected);

    BaseRef<WeatherObject> withoutForecast = report("METAR LSZH 121150Z 24012KT 9999", nullptr);
    EXPECT_EQ(textOf(withoutForecast->htmlReport()),
              kHead + "<b>Station LSZH</b><br><br>Current weather (METAR)<br><ul>" +
                  item("Time", "2025/01/12 11:50 utc") + item("Wind", "240° at 12 kt") +
                  item("Visibility", "10km or more") + "</ul><br>Forecast (TAF)<br><i>not available</i><ul></ul></body>");
}

TEST_F(WeatherObjectTest, TheRawPageShowsTheTextsAsReceived)
{
    BaseRef<WeatherObject> object =
        report("METAR LSZH 121150Z 24012KT 9999", "TAF LSZH 121100Z\n1212/1318 9999");
    EXPECT_EQ(textOf(object->rawHtmlReport()),
              kHead + "<b>Station LSZH</b><br><br>Current weather (METAR)<br><br>METAR LSZH 121150Z 24012KT "
                      "9999<br><br>Forecast (TAF)<br><br>TAF LSZH 121100Z1212/1318 9999</body>");
    BaseRef<WeatherObject> withoutForecast = report("METAR LSZH 121150Z 24012KT 9999", "TAF LSZH");
    EXPECT_EQ(textOf(withoutForecast->rawHtmlReport()),
              kHead + "<b>Station LSZH</b><br><br>Current weather (METAR)<br><br>METAR LSZH 121150Z 24012KT "
                      "9999<br></body>");
}

// A report comes from outside: what it says never becomes markup.
TEST_F(WeatherObjectTest, PagesEscapeTheReportsText)
{
    BaseRef<WeatherObject> object = report("METAR LSZH 121150Z 9999 RMK <script>&", nullptr);
    const std::string decoded = textOf(object->htmlReport());
    const std::string raw = textOf(object->rawHtmlReport());
    EXPECT_EQ(decoded.find("<script>"), std::string::npos);
    EXPECT_NE(decoded.find(item("Remark", "&lt;script&gt;&amp;")), std::string::npos);
    EXPECT_EQ(raw.find("<script>"), std::string::npos);
    EXPECT_NE(raw.find("RMK &lt;script&gt;&amp;<br>"), std::string::npos);
}

TEST_F(WeatherObjectTest, WeatherStateFollowsTheLowestCeilingAndVisibility)
{
    struct Case {
        const char* metar;
        int state;
    };
    const Case cases[] = {
        {nullptr, 0},
        {"METAR LSZH 121150Z 9999 BKN008", 3},
        {"METAR LSZH 121150Z 6000 FEW010", 1},
        {"METAR LSZH 121150Z 2999 FEW050", 3},
        {"METAR LSZH 121150Z 9999 OVC", 3},
        {"METAR LSZH 121150Z 9999 BKN029", 2},
        {"METAR LSZH 121150Z 4999 SCT010", 2},
        {"METAR LSZH 121150Z 9999 BKN030 OVC100", 1},
        {"METAR LSZH 121150Z 24012KT Q1013", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.metar ? c.metar : "none");
        EXPECT_EQ(report(c.metar, nullptr)->getWeatherState(), c.state);
    }
}

TEST_F(WeatherObjectTest, TheStoredFormReadsBackAndAgesOutAfter36Hours)
{
    BaseRef<WeatherObject> object = report("METAR LSZH 121150Z 9999 BKN008", "TAF LSZH 121100Z 1212/1318 9999");
    BaseDictionary* stored = object->toDictionary();
    EXPECT_EQ(textOf(BaseDictionary::stringForCStringKey(stored, "METAR", nullptr)), "METAR LSZH 121150Z 9999 BKN008");
    EXPECT_EQ(BaseDictionary::doubleForCStringKey(stored, "TS", 0), utcSeconds(2025, 1, 12, 12, 0));

    BaseRef<WeatherObject> readBack = adoptRef(new WeatherObject());
    readBack->fromDictionary(stored);
    EXPECT_EQ(readBack->fetchTime(), object->fetchTime());
    EXPECT_EQ(readBack->getWeatherState(), 3);
    EXPECT_EQ(readBack->tafTokens()->count(), 4u);
    EXPECT_TRUE(readBack->isValid());

    clock_.clock().advance(WeatherObject::kValiditySeconds - 1);
    EXPECT_TRUE(readBack->isValid());
    clock_.clock().advance(1);
    EXPECT_FALSE(readBack->isValid());

    BaseRef<WeatherObject> untimed = adoptRef(new WeatherObject());
    auto* metarOnly = new (0) BaseDictionary();
    metarOnly->setObjectForCStringKey(baseString("METAR LSZH 121150Z 9999 FEW040"), "METAR");
    untimed->fromDictionary(metarOnly);
    EXPECT_EQ(untimed->fetchTime(), -1.0);
    EXPECT_EQ(untimed->tafText(), nullptr);
    EXPECT_FALSE(untimed->isValid());
    EXPECT_EQ(BaseDictionary::objectForCStringKey(untimed->toDictionary(), "TAF"), nullptr);
}

TEST_F(WeatherObjectTest, TheDecodedDictionaryLeavesOutTheStation)
{
    BaseRef<WeatherObject> object = report("METAR LSZH 121150Z 9999 Q1013", nullptr);
    BaseDictionary* decoded = object->decodedDictionary();
    EXPECT_EQ(textOf(BaseDictionary::stringForCStringKey(decoded, "stationID", nullptr)), "LSZH");
    auto* current = static_cast<BaseArray*>(BaseDictionary::objectForCStringKey(decoded, "currentWeather"));
    ASSERT_NE(current, nullptr);
    ASSERT_EQ(current->count(), 3u);
    auto* first = static_cast<BaseDictionary*>(current->objectAtIndex(0));
    EXPECT_EQ(textOf(first->stringForCStringKey("type", nullptr)), "Time");
    EXPECT_EQ(textOf(first->stringForCStringKey("description", nullptr)), "2025/01/12 11:50 utc");
    auto* forecast = static_cast<BaseArray*>(BaseDictionary::objectForCStringKey(decoded, "forecastWeather"));
    ASSERT_NE(forecast, nullptr);
    EXPECT_EQ(forecast->count(), 0u);
    EXPECT_NE(textOf(object->toString(BaseFormatJSON)).find("\"QNH\""), std::string::npos);
}

} // namespace
