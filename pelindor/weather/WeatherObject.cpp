#include "pelindor/weather/WeatherObject.h"

#include <cmath>
#include <string_view>
#include <vector>

#include "pelindor/weather/WeatherToken.h"
#include "platform/diagnostics/Diagnostics.h"
#include "platform/foundation/PlatformClock.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseDate.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"

namespace {

constexpr const char* kPageHead =
    "<!DOCTYPE html><html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"en-US\" lang=\"en-US\">"
    "<head><STYLE type=\"text/css\">"
    "ul {list-style-type: none;padding-left: 0;margin: 3px 0 0;}"
    "body {text-shadow: #fffefe 0 1px 0;color: #000;background: #eaeaea -webkit-gradient(linear,left bottom,left "
    "top,color-stop(1.0, rgb(200,200,200)),color-stop(0.8, rgba(235,235,235,0))) no-repeat;font: 14px \"Helvetica "
    "Neue\", Helvetica, Arial, Geneva, sans-serif;padding: 0;}"
    "ul span{margin: 0;padding: 0;}"
    ".type {display: inline-block;min-width: 90px;font-weight: bold;font-size: 12px;text-align: right;margin-right: "
    "12px;}"
    "li{display: block;}span.Validity{}span.Time{font-weight: bold;font-style: italic;}"
    "li.Trend {margin-top: 7px;margin-bottom: 2px;}"
    "</STYLE></head><body>";

// The words that name a report's type; the station follows them and the
// modifiers of an amended or corrected report.
bool isReportType(std::string_view group) { return group == "METAR" || group == "SPECI" || group == "TAF"; }

bool isModifier(std::string_view group) { return group == "AMD" || group == "COR"; }

BaseString* escaped(const BaseString* text)
{
    return text ? text->stringByEscapingXMLEntities() : BaseString::stringWithCString("");
}

void appendItems(BaseString* page, const BaseArray* tokens)
{
    for (BaseArray::ConstIterator it(tokens); it; it.next()) {
        auto* token = static_cast<WeatherToken*>(it.object());
        if (token->kind() > WeatherToken::Station)
            page->appendString(token->htmlItem());
    }
}

BaseArray* tokenDictionaries(const BaseArray* tokens)
{
    auto* list = new (0) BaseArray();
    for (BaseArray::ConstIterator it(tokens); it; it.next()) {
        auto* token = static_cast<WeatherToken*>(it.object());
        if (token->kind() > WeatherToken::Station)
            list->addObject(token->toDictionary());
    }
    return list;
}

} // namespace

WeatherObject::WeatherObject()
    : fetchTime_(std::floor(PlatformClock::current().wallSeconds() * 1e6) / 1e6), metarTokens_(new BaseArray()),
      tafTokens_(new BaseArray())
{
}

WeatherObject::~WeatherObject()
{
    release(stationId_);
    release(metarText_);
    release(tafText_);
    release(metarTokens_);
    release(tafTokens_);
}

const char* WeatherObject::className() const { return "WeatherObject"; }

void WeatherObject::setStationId(BaseString* stationId) { setRetained(stationId_, stationId); }

// ---- decoding ---------------------------------------------------------------------

void WeatherObject::parseMetar(const BaseString* text) { parse(text, Target::metar); }

void WeatherObject::parseTaf(const BaseString* text) { parse(text, Target::taf); }

int WeatherObject::addToken(WeatherToken* token)
{
    if (!token)
        return 0;
    (target_ == Target::metar ? metarTokens_ : tafTokens_)->addObject(token);
    return 1;
}

void WeatherObject::parse(const BaseString* text, Target target)
{
    BaseString* kept = BaseString::stringByReplacingOccurrences(
        BaseString::stringByReplacingOccurrences(text, "\n", ""), "\t", "");
    const bool metar = target == Target::metar;
    setRetained(metar ? metarText_ : tafText_, kept);
    target_ = target;
    (metar ? metarTokens_ : tafTokens_)->removeAllObjects();
    weatherState_ = -1;
    if (!kept)
        return;

    const double now = PlatformClock::current().wallSeconds();
    const std::string_view whole = kept->view();
    std::vector<std::string_view> pieces;
    for (size_t start = 0;;) {
        const size_t blank = whole.find(' ', start);
        pieces.push_back(whole.substr(start, blank == std::string_view::npos ? std::string_view::npos : blank - start));
        if (blank == std::string_view::npos)
            break;
        start = blank + 1;
    }
    if (pieces.size() < 4)
        return;

    BaseDate* reference = nullptr;
    bool remark = false;
    // The report's first group, or the one after its type and modifiers.
    bool stationExpected = true;
    for (std::string_view group : pieces) {
        if (group.empty())
            continue;
        if (group == "RMK") {
            remark = true;
            continue;
        }
        if (remark) {
            addToken(WeatherToken::create(WeatherToken::Remark, BaseString::fromLiteral("RMK"),
                                          new (0) BaseString(group.data(), static_cast<int>(group.size()))));
            continue;
        }
        if (stationExpected && isReportType(group))
            continue;
        if (stationExpected && !isModifier(group)) {
            stationExpected = false;
            if (addToken(WeatherToken::parseStationIdentifier(group)))
                continue;
        }
        WeatherToken* token = nullptr;
        if (metar) {
            (token = WeatherToken::parseTrend(group)) || (token = WeatherToken::parseStation(group)) ||
                (token = WeatherToken::parseTime(group, now)) || (token = WeatherToken::parseWeather(group)) ||
                (token = WeatherToken::parseClouds(group)) || (token = WeatherToken::parseWind(group)) ||
                (token = WeatherToken::parseVisibility(group)) ||
                (token = WeatherToken::parseRunwayState(group)) ||
                (token = WeatherToken::parseRunwayVisualRange(group)) ||
                (token = WeatherToken::parseTemperature(group)) || (token = WeatherToken::parseQNH(group));
        } else {
            (token = WeatherToken::parseStation(group)) || (token = WeatherToken::parseTime(group, now)) ||
                (token = WeatherToken::parseValidity(group, reference, now)) ||
                (token = WeatherToken::parseTrend(group)) || (token = WeatherToken::parseWeather(group)) ||
                (token = WeatherToken::parseClouds(group)) || (token = WeatherToken::parseWind(group)) ||
                (token = WeatherToken::parseVisibility(group)) ||
                (token = WeatherToken::parseRunwayState(group)) ||
                (token = WeatherToken::parseRunwayVisualRange(group)) ||
                (token = WeatherToken::parseTemperature(group)) ||
                (token = WeatherToken::parseExtremeTemperature(group, now)) || (token = WeatherToken::parseQNH(group));
            // A change group ("FM...") keeps the report's reference, so the
            // validity periods after it still decode.
            if (token && token->kind() == WeatherToken::Time && token->date())
                reference = token->date();
        }
        if (!addToken(token))
            Diagnostics::reportFormat(Diagnostics::Level::debug, "pelindor.weather", "Items could not be parsed %.*s",
                                      static_cast<int>(group.size()), group.data());
    }
}

// ---- state --------------------------------------------------------------------------

bool WeatherObject::isValid() const
{
    return std::floor(PlatformClock::current().wallSeconds()) - fetchTime_ < kValiditySeconds;
}

int WeatherObject::lowestValue(int kind) const
{
    int lowest = 5000;
    bool found = false;
    for (BaseArray::ConstIterator it(metarTokens_); it; it.next()) {
        auto* token = static_cast<WeatherToken*>(it.object());
        if (token->kind() != kind || !token->hasValue())
            continue;
        if (!found || token->value() < lowest)
            lowest = token->value();
        found = true;
    }
    return lowest;
}

int WeatherObject::lowestCeiling() const { return lowestValue(WeatherToken::Clouds); }

int WeatherObject::lowestVisibility() const { return lowestValue(WeatherToken::Visibility); }

int WeatherObject::getWeatherState() const
{
    int state = weatherState_.load();
    if (state >= 0)
        return state;
    if (metarTokens_->count() == 0) {
        state = 0;
    } else {
        const int ceiling = lowestCeiling();
        const int visibility = lowestVisibility();
        state = ceiling < 1000 || visibility < 3000 ? 3 : ceiling < 3000 || visibility < 5000 ? 2 : 1;
    }
    weatherState_ = state;
    return state;
}

// ---- stored form ----------------------------------------------------------------------

BaseDictionary* WeatherObject::toDictionary() const
{
    auto* dictionary = new (0) BaseDictionary();
    dictionary->setObjectForCStringKey(metarText_, "METAR");
    dictionary->setObjectForCStringKey(tafText_, "TAF");
    dictionary->setObjectForCStringKey(new (0) BaseNumber(fetchTime_), "TS");
    return dictionary;
}

void WeatherObject::fromDictionary(const BaseDictionary* dictionary)
{
    auto* time = dynamic_cast<BaseNumber*>(BaseDictionary::objectForCStringKey(dictionary, "TS"));
    fetchTime_ = time ? time->doubleValue() : -1.0;
    if (auto* metar = dynamic_cast<BaseString*>(BaseDictionary::objectForCStringKey(dictionary, "METAR")))
        parseMetar(metar);
    if (auto* taf = dynamic_cast<BaseString*>(BaseDictionary::objectForCStringKey(dictionary, "TAF")))
        parseTaf(taf);
}

// ---- texts -------------------------------------------------------------------------------

BaseDictionary* WeatherObject::decodedDictionary() const
{
    auto* dictionary = new (0) BaseDictionary();
    dictionary->setObjectForCStringKey(stationId_, "stationID");
    dictionary->setObjectForCStringKey(tokenDictionaries(metarTokens_), "currentWeather");
    dictionary->setObjectForCStringKey(tokenDictionaries(tafTokens_), "forecastWeather");
    return dictionary;
}

BaseString* WeatherObject::htmlReport() const
{
    auto* page = BaseString::stringWithCString(kPageHead);
    page->appendFormat("<b>Station %S</b><br><br>Current weather (METAR)<br><ul>", escaped(stationId_));
    appendItems(page, metarTokens_);
    page->appendBytes("</ul><br>Forecast (TAF)<br>");
    if (tafTokens_->count() > 0) {
        page->appendBytes("<ul>");
        appendItems(page, tafTokens_);
    } else {
        page->appendBytes("<i>not available</i><ul>");
    }
    page->appendBytes("</ul></body>");
    return page;
}

BaseString* WeatherObject::rawHtmlReport() const
{
    auto* page = BaseString::stringWithCString(kPageHead);
    page->appendFormat("<b>Station %S</b><br><br>Current weather (METAR)<br><br>%S<br>", escaped(stationId_),
                       escaped(metarText_));
    if (tafTokens_->count() > 0)
        page->appendFormat("<br>Forecast (TAF)<br><br>%S", escaped(tafText_));
    page->appendBytes("</body>");
    return page;
}

BaseString* WeatherObject::joinedTexts(std::initializer_list<int> kinds, const char* separator) const
{
    auto* joined = new (0) BaseString();
    for (BaseArray::ConstIterator it(metarTokens_); it; it.next()) {
        auto* token = static_cast<WeatherToken*>(it.object());
        bool wanted = false;
        for (int kind : kinds)
            wanted = wanted || token->kind() == kind;
        if (!wanted)
            continue;
        if (!joined->isEmpty())
            joined->appendBytes(separator);
        joined->appendString(token->text());
    }
    return joined;
}

BaseString* WeatherObject::timeText() const { return joinedTexts({WeatherToken::Time}, "/"); }

BaseString* WeatherObject::windText() const { return joinedTexts({WeatherToken::Wind}, "/"); }

BaseString* WeatherObject::qnhText() const { return joinedTexts({WeatherToken::QNH}, "/"); }

BaseString* WeatherObject::temperatureText() const { return joinedTexts({WeatherToken::Temperature}, "/"); }

BaseString* WeatherObject::conditionsText() const
{
    return joinedTexts({WeatherToken::Visibility, WeatherToken::Clouds, WeatherToken::Weather}, ", ");
}

BaseString* WeatherObject::toString(uint32_t formatWord) const { return decodedDictionary()->toString(formatWord); }
