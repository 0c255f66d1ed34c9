#include "pelindor/weather/WeatherObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pelindor/weather/WeatherTestSupport.h"
#include "pelindor/weather/WeatherToken.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseDate.h"
#include "qlx/core/BaseRef.h"
#include "qlx/testing/BaseStringText.h"

namespace {

struct Decoded {
    int kind;
    std::string text;
    int value;
    bool hasValue;
};

std::vector<Decoded> decodedTokens(const BaseArray* tokens)
{
    std::vector<Decoded> result;
    for (BaseArray::ConstIterator it(tokens); it; it.next()) {
        auto* token = static_cast<WeatherToken*>(it.object());
        result.push_back({token->kind(), textOf(token->text()), token->value(), token->hasValue()});
    }
    return result;
}

class WeatherDecodeTest : public ::testing::Test {
protected:
    BaseAutoreleasePool pool_;
    // A Sunday in January: 31 days, so day 31 stays in the month.
    InstalledClock clock_ {utcSeconds(2025, 1, 12, 12, 0)};

    // The last token a report gives for the group, after a station and a
    // day-hour-minute group of its own.
    Decoded lastOf(const std::string& group, bool forecast)
    {
        BaseRef<WeatherObject> report = adoptRef(new WeatherObject());
        if (forecast)
            report->parseTaf(baseString("TAF LSZH 121100Z " + group));
        else
            report->parseMetar(baseString("METAR LSZH 121150Z " + group));
        std::vector<Decoded> tokens = decodedTokens(forecast ? report->tafTokens() : report->metarTokens());
        if (tokens.size() != 3)
            return {-1, "tokens: " + std::to_string(tokens.size()), 0, false};
        return tokens.back();
    }

    struct GroupCase {
        const char* group;
        bool forecast;
        int kind;
        const char* text;
    };
    // Checks the kind and text of each group's last token; the tokens, in
    // the cases' order.
    std::vector<Decoded> expectKindsAndTexts(const std::vector<GroupCase>& cases)
    {
        std::vector<Decoded> tokens;
        for (const GroupCase& c : cases) {
            SCOPED_TRACE(c.group);
            tokens.push_back(lastOf(c.group, c.forecast));
            EXPECT_EQ(tokens.back().kind, c.kind);
            EXPECT_EQ(tokens.back().text, c.text);
        }
        return tokens;
    }
};

TEST_F(WeatherDecodeTest, EveryGroupDecodesToItsKindTextAndValue)
{
    struct Case {
        const char* group;
        bool forecast;
        int kind;
        const char* text;
        int value;
        bool hasValue;
    };
    using T = WeatherToken;
    const Case cases[] = {
        {"-SHRA", false, T::Weather, "light showers rain", 0, false},
        {"VCTSRA", false, T::Weather, "in the vicinity thunderstorm rain", 0, false},
        {"+SHGR", false, T::Weather, "heavy showers hail", 0, false},
        // Two codes of one table: the first of the table wins.
        {"TSGR", false, T::Station, "TSGR, ... airport", 0, false},
        {"-SNRA", false, T::Weather, "light rain", 0, false},
        {"+TSSNGS", false, T::Weather, "heavy thunderstorm snow", 0, false},
        {"BCFG", false, T::Station, "BCFG, ... airport", 0, false},
        {"MIFG", false, T::Station, "MIFG, ... airport", 0, false},
        {"-FZDZBR", false, T::Weather, "light freezing drizzle mist", 0, false},
        {"WS020/05065KT", false, T::Weather, "wind shear at 2000ft AGL true direction 050° at 65 kt", 0, false},
        {"SHRA", false, T::Station, "SHRA, ... airport", 0, false},
        {"VCFG", false, T::Station, "VCFG, ... airport", 0, false},
        {"BKN020CB", false, T::Clouds, "broken clouds at 2000ft AGL cumulo nimbus", 2000, true},
        {"SCT030TCU", false, T::Clouds, "scattered clouds at 3000ft AGL towering cumulus", 5000, true},
        {"FEW040", false, T::Clouds, "few clouds at 4000ft AGL", 5000, true},
        {"BKN000", false, T::Clouds, "broken clouds", -1, true},
        {"OVC", false, T::Clouds, "overcast", -1, true},
        {"NSC", false, T::Clouds, "no significant clouds", 5000, true},
        {"240V300", false, T::Wind, "var. 240 to 300", 0, false},
        {"27015G25KT", false, T::Wind, "270° at 15 kt gusting 25 kt", 0, false},
        {"VRB03KT", false, T::Wind, "variable 3 kt", 0, false},
        {"00000KT", false, T::Wind, "000° at 0 kt", 0, false},
        {"18005MPS", false, T::Wind, "180° at 5 mps", 0, false},
        {"9999", false, T::Visibility, "10km or more", 9999, true},
        {"0800", false, T::Visibility, "800 meters", 800, true},
        {"4000NDV", false, T::Visibility, "4000 meters, no directional variation", 4000, true},
        {"P6SM", false, T::Visibility, "more than 6 statute miles", 9654, true},
        {"1/2SM", false, T::Visibility, "1 statute miles", 1609, true},
        {"R24L/1200", false, T::RunwayVisualRange, "24L 1200 m", 0, false},
        {"R24/P1500", false, T::RunwayVisualRange, "24 0 m", 0, false},
        {"R06/2000FT", false, T::RunwayVisualRange, "06 2000 ft", 0, false},
        {"M02/M05", false, T::Temperature, "-2, dp -5", 0, false},
        {"12/05", false, T::Temperature, "12, dp 5", 0, false},
        {"Q1013", false, T::QNH, "1013.0 hPa", 0, false},
        {"A2992", false, T::QNH, "1013.2 hPa", 0, false},
        {"NOSIG", false, T::Trend, "No significant changes", 0, false},
        {"TEMPO", false, T::Trend, "Temporary", 0, false},
        {"PROB30", false, T::Trend, "Probability 30%", 0, false},
        {"PROB", false, T::Trend, "Probability", 0, false},
        {"BECMG", false, T::Trend, "Becoming", 0, false},
        {"TEMPO", true, T::Trend, "Temporary", 0, false},
        {"PROB40", true, T::Trend, "Probability 40%", 0, false},
        {"TX25/1214Z", true, T::MaxTemperature, "25 at 14:00 utc", 0, false},
        {"TNM03/1305Z", true, T::MinTemperature, "-3 at 05:00 utc", 0, false},
        {"1212/1318", true, T::Validity, "2025-01-12 12:00 to 2025-01-13 18:00 utc", 0, false},
        {"1206/1212", true, T::Validity, "2025-01-12 06:00 to 12:00 utc", 0, false},
        {"1212/1224", true, T::Validity, "2025-01-12 12:00 to 2025-01-13 00:00 utc", 0, false},
        {"3118/0106", true, T::Validity, "2025-01-31 18:00 to 2025-02-01 06:00 utc", 0, false},
        {"FM1800", true, T::Time, "From 18:00", 0, false},
        {"FM121800", true, T::Time, "From 18:00 on day 12", 0, false},
        {"311200Z", false, T::Time, "2025/01/31 12:00 utc", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        Decoded token = lastOf(c.group, c.forecast);
        EXPECT_EQ(token.kind, c.kind);
        EXPECT_EQ(token.text, c.text);
        EXPECT_EQ(token.value, c.value);
        EXPECT_EQ(token.hasValue, c.hasValue);
    }
}

// The weather recogniser runs before the others, so a group of another
// kind that happens to hold two letters of a weather code ("VA" in CAVOK,
// "SG" across TS and GR) must not be read as weather.
TEST_F(WeatherDecodeTest, OnlyWholeWeatherCodesMakeWeather)
{
    using T = WeatherToken;
    expectKindsAndTexts({
        {"CAVOK", false, T::Clouds, "ceiling and visibility ok"},
        {"CAVOK", true, T::Clouds, "ceiling and visibility ok"},
        {"NSC", false, T::Clouds, "no significant clouds"},
        {"SKC", false, T::Clouds, "sky clear"},
        {"CLR", true, T::Clouds, "clear"},
        {"NSW", true, T::Weather, "no significant weather"},
        {"-TSGR", false, T::Weather, "light thunderstorm hail"},
        {"+FZRABR", false, T::Weather, "heavy freezing rain mist"},
        {"VCPO", true, T::Station, "VCPO, ... airport"},
        {"VCBLSA", false, T::Weather, "in the vicinity blowing sand"},
        {"VRB02MPS", false, T::Wind, "variable 2 mps"},
        {"R27/CLRD70", false, T::RunwayVisualRange, "27 0 m"},
    });
    // Groups that are no weather and none of the other kinds make no token.
    for (const char* group : {"NCD", "VV///", "RESHRA", "-TSXX"}) {
        SCOPED_TRACE(group);
        EXPECT_EQ(lastOf(group, false).kind, -1);
    }
}

// A runway closed by snow is a state of the runway, which the page shows as
// closed: no runway visual range and no visibility.
TEST_F(WeatherDecodeTest, ARunwayClosedBySnowIsARunwayStateNeverAVisibility)
{
    using T = WeatherToken;
    expectKindsAndTexts({
        {"R21/SNOCLO", false, T::RunwayState, "21 closed by snow"},
        {"R05L/SNOCLO", true, T::RunwayState, "05L closed by snow"},
        {"R/SNOCLO", false, T::RunwayState, "aerodrome closed by snow"},
        {"R21/0800", false, T::RunwayVisualRange, "21 800 m"},
        {"R21/SNOCLOX", false, T::RunwayVisualRange, "21 0 m"},
    });
    EXPECT_EQ(T::parseRunwayVisualRange("R21/SNOCLO"), nullptr);

    BaseRef<WeatherObject> report = adoptRef(new WeatherObject());
    report->setStationId(baseString("LOWI"));
    report->parseMetar(baseString("METAR LOWI 121150Z 24005KT 1200 R21/SNOCLO SN OVC004 M02/M03 Q1018"));
    const std::string page = textOf(report->htmlReport());
    EXPECT_NE(page.find("<span class=\"type\">Runway state:</span><span class=\"content\">21 closed by snow</span>"),
              std::string::npos)
        << page;
    EXPECT_EQ(page.find("Runway visual range"), std::string::npos) << page;
    EXPECT_EQ(report->lowestVisibility(), 1200);
}

// Groups a report marks as not measured say so and carry no value; the
// forecast's inches and its amendment are what they are.
TEST_F(WeatherDecodeTest, GroupsNotMeasuredCarryNoValue)
{
    using T = WeatherToken;
    const std::vector<Decoded> tokens = expectKindsAndTexts({
        {"////SM", false, T::Visibility, "not measured"},
        {"////", false, T::Visibility, "not measured"},
        {"BKN///", false, T::Clouds, "broken clouds, height not measured"},
        {"OVC///CB", false, T::Clouds, "overcast, height not measured cumulo nimbus"},
        {"Q////", false, T::QNH, "not measured"},
        {"A////", false, T::QNH, "not measured"},
        {"/////KT", false, T::Wind, "not measured"},
        {"270//KT", false, T::Wind, "270°, speed not measured"},
        {"///05KT", false, T::Wind, "direction not measured, 5 kt"},
        {"12///", false, T::Temperature, "12, dp not measured"},
        {"M01/", false, T::Temperature, "-1, dp not measured"},
        {"QNH2980INS", true, T::QNH, "1009.1 hPa"},
        {"Q////", true, T::QNH, "not measured"},
    });
    for (const Decoded& token : tokens)
        EXPECT_FALSE(token.hasValue) << token.text;
}

TEST_F(WeatherDecodeTest, SlashRunsAndModifiersMakeNoFalseNumbers)
{
    BaseRef<WeatherObject> report = adoptRef(new WeatherObject());
    report->parseMetar(baseString("METAR LSZH 121150Z // /// 9999 FEW040 12/05 Q1018"));
    std::vector<Decoded> tokens = decodedTokens(report->metarTokens());
    ASSERT_EQ(tokens.size(), 6u);
    EXPECT_EQ(tokens[4].kind, WeatherToken::Temperature);
    EXPECT_EQ(textOf(report->temperatureText()), "12, dp 5");

    report->parseTaf(baseString("TAF AMD LSZH 121100Z 1212/1318 24010KT 9999 FEW030"));
    tokens = decodedTokens(report->tafTokens());
    ASSERT_EQ(tokens.size(), 7u);
    EXPECT_EQ(tokens[0].kind, WeatherToken::Trend);
    EXPECT_EQ(tokens[0].text, "Amended");
    EXPECT_EQ(tokens[1].kind, WeatherToken::Station);
    EXPECT_EQ(tokens[1].text, "LSZH, ... airport");
}

TEST_F(WeatherDecodeTest, NotMeasuredGroupsLeaveTheWeatherStateToTheOthers)
{
    BaseRef<WeatherObject> report = adoptRef(new WeatherObject());
    report->parseMetar(baseString("METAR LSZH 121150Z /////KT ////SM BKN/// Q//// // 12/05"));
    EXPECT_EQ(report->lowestCeiling(), 5000);
    EXPECT_EQ(report->lowestVisibility(), 5000);
    EXPECT_EQ(report->getWeatherState(), 1);

    report->parseMetar(baseString("METAR LSZH 121150Z 24012KT ////SM 2000 BKN/// OVC040"));
    EXPECT_EQ(report->lowestVisibility(), 2000);
    EXPECT_EQ(report->lowestCeiling(), 4000);
    EXPECT_EQ(report->getWeatherState(), 3);
}

TEST_F(WeatherDecodeTest, TheStationIsTheGroupAfterTheReportType)
{
    struct Case {
        const char* text;
        const char* station;
    };
    const Case cases[] = {
        {"METAR K82V 121150Z 24012KT 9999 12/05 A2992", "K82V, ... airport"},
        {"K82V 121150Z AUTO 24012KT 9999 12/05 A2992", "K82V, ... airport"},
        {"SPECI COR LSZH 121150Z 24012KT 9999", "LSZH, ... airport"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        BaseRef<WeatherObject> report = adoptRef(new WeatherObject());
        report->parseMetar(baseString(c.text));
        std::vector<Decoded> tokens = decodedTokens(report->metarTokens());
        ASSERT_FALSE(tokens.empty());
        EXPECT_EQ(tokens[0].kind, WeatherToken::Station);
        EXPECT_EQ(tokens[0].text, c.station);
        EXPECT_EQ(textOf(report->windText()), "240° at 12 kt");
    }
}

TEST_F(WeatherDecodeTest, TheMetarExampleGivesItsTokensInOrder)
{
    BaseRef<WeatherObject> report = adoptRef(new WeatherObject());
    report->parseMetar(baseString("METAR LSZH 121150Z 24012KT 9999 FEW040 BKN080 12/05 Q1018 NOSIG"));
    using T = WeatherToken;
    const std::vector<Decoded> expected = {
        {T::Station, "LSZH, ... airport", 0, false},
        {T::Time, "2025/01/12 11:50 utc", 0, false},
        {T::Wind, "240° at 12 kt", 0, false},
        {T::Visibility, "10km or more", 9999, true},
        {T::Clouds, "few clouds at 4000ft AGL", 5000, true},
        {T::Clouds, "broken clouds at 8000ft AGL", 8000, true},
        {T::Temperature, "12, dp 5", 0, false},
        {T::QNH, "1018.0 hPa", 0, false},
        {T::Trend, "No significant changes", 0, false},
    };
    std::vector<Decoded> tokens = decodedTokens(report->metarTokens());
    ASSERT_EQ(tokens.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tokens[i].kind, expected[i].kind);
        EXPECT_EQ(tokens[i].text, expected[i].text);
        EXPECT_EQ(tokens[i].value, expected[i].value);
    }
    auto* time = static_cast<WeatherToken*>(report->metarTokens()->objectAtIndex(1));
    ASSERT_NE(time->date(), nullptr);
    EXPECT_EQ(time->date()->seconds(), utcSeconds(2025, 1, 12, 11, 50));
    EXPECT_EQ(report->getWeatherState(), 1);
    EXPECT_EQ(textOf(report->conditionsText()), "10km or more, few clouds at 4000ft AGL, broken clouds at 8000ft AGL");
    EXPECT_EQ(textOf(report->timeText()), "2025/01/12 11:50 utc");
    EXPECT_EQ(textOf(report->qnhText()), "1018.0 hPa");
}

TEST_F(WeatherDecodeTest, RemarksShortReportsAndJoinedLines)
{
    BaseRef<WeatherObject> report = adoptRef(new WeatherObject());
    report->parseMetar(baseString("METAR LSZH 121150Z"));
    EXPECT_EQ(report->metarTokens()->count(), 0u);
    EXPECT_EQ(report->getWeatherState(), 0);

    report->parseMetar(baseString("METAR LSZH 121150Z 9999 RMK Q1013 RMK SHRA"));
    std::vector<Decoded> tokens = decodedTokens(report->metarTokens());
    ASSERT_EQ(tokens.size(), 5u);
    EXPECT_EQ(tokens[3].kind, WeatherToken::Remark);
    EXPECT_EQ(tokens[3].text, "Q1013");
    EXPECT_EQ(tokens[4].text, "SHRA");
    EXPECT_EQ(textOf(static_cast<WeatherToken*>(report->metarTokens()->objectAtIndex(3))->source()), "RMK");

    // A line feed without a blank beside it joins its two groups.
    report->parseMetar(baseString("METAR LSZH 121150Z 240\n12KT\t 9999"));
    EXPECT_EQ(textOf(report->metarText()), "METAR LSZH 121150Z 24012KT 9999");
    EXPECT_EQ(textOf(report->windText()), "240° at 12 kt");
}

TEST_F(WeatherDecodeTest, AMalformedReportKeepsWhatParsesAndItsText)
{
    const char* text = "METAR LSZH 1211 ZZZZZZZZZ 24012KT ### 9999 %% Q10";
    BaseRef<WeatherObject> report = adoptRef(new WeatherObject());
    report->parseMetar(baseString(text));
    EXPECT_EQ(textOf(report->metarText()), text);
    std::vector<Decoded> tokens = decodedTokens(report->metarTokens());
    ASSERT_EQ(tokens.size(), 5u);
    EXPECT_EQ(tokens[0].kind, WeatherToken::Station);
    EXPECT_EQ(tokens[1].kind, WeatherToken::Visibility);
    EXPECT_EQ(tokens[1].text, "1211 meters");
    EXPECT_EQ(tokens[2].kind, WeatherToken::Wind);
    EXPECT_EQ(tokens[3].kind, WeatherToken::Visibility);
    EXPECT_EQ(tokens[4].text, "10.0 hPa");
}

TEST_F(WeatherDecodeTest, ForecastValidityNeedsTheIssueTimeAndSurvivesChangeGroups)
{
    BaseRef<WeatherObject> report = adoptRef(new WeatherObject());
    report->parseTaf(baseString("TAF LSZH 1212/1318 24010KT 9999 FEW030"));
    for (const Decoded& token : decodedTokens(report->tafTokens()))
        EXPECT_NE(token.kind, WeatherToken::Validity) << token.text;

    report->parseTaf(baseString("TAF LSZH 121100Z 1212/1318 24010KT FM121800 27015KT TEMPO 1220/1224 4000 SHRA "
                                "FM0600 30005KT BECMG 1308/1310 9999"));
    std::vector<std::string> validities;
    for (const Decoded& token : decodedTokens(report->tafTokens()))
        if (token.kind == WeatherToken::Validity)
            validities.push_back(token.text);
    const std::vector<std::string> expected = {"2025-01-12 12:00 to 2025-01-13 18:00 utc",
                                               "2025-01-12 20:00 to 2025-01-13 00:00 utc",
                                               "2025-01-13 08:00 to 10:00 utc"};
    EXPECT_EQ(validities, expected);
}

TEST(WeatherDecodeCalendarTest, DatesFollowTheInjectedUtcMonth)
{
    BaseAutoreleasePool pool;
    struct Case {
        int64_t now;
        const char* taf;
        const char* time;
        const char* validity;
    };
    const Case cases[] = {
        // December is followed by January of the next year.
        {utcSeconds(2024, 12, 31, 5, 0), "TAF EDDH 310500Z 3106/0112 9999", "2024/12/31 05:00 utc",
         "2024-12-31 06:00 to 2025-01-01 12:00 utc"},
        // February of a leap year; an hour of 24 is the next day's midnight.
        {utcSeconds(2024, 2, 29, 17, 0), "TAF EDDH 291700Z 2918/2924 9999", "2024/02/29 17:00 utc",
         "2024-02-29 18:00 to 2024-03-01 00:00 utc"},
        // A day past the month's end carries into the next month.
        {utcSeconds(2025, 4, 30, 23, 0), "TAF EDDH 312300Z 3100/3106 9999", "2025/05/01 23:00 utc",
         "2025-05-01 00:00 to 06:00 utc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.taf);
        InstalledClock clock(c.now);
        BaseRef<WeatherObject> report = adoptRef(new WeatherObject());
        report->parseTaf(baseString(c.taf));
        std::vector<Decoded> tokens = decodedTokens(report->tafTokens());
        ASSERT_GE(tokens.size(), 3u);
        EXPECT_EQ(tokens[1].text, c.time);
        EXPECT_EQ(tokens[2].kind, WeatherToken::Validity);
        EXPECT_EQ(tokens[2].text, c.validity);
    }
}

} // namespace
