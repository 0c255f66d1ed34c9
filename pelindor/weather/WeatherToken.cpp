#include "pelindor/weather/WeatherToken.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <vector>

#include "qlx/core/BaseDate.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/core/BaseStringFromText.h"

namespace {

struct Code {
    std::string_view code;
    const char* text;
};

// Present-weather codes (WMO code table 4678), each table in the order in
// which a group holding two codes of it gives the first.
constexpr std::array<Code, 9> kDescriptors {{{"NSW", "no significant weather"},
                                              {"MI", "shallow"},
                                              {"PR", "partial"},
                                              {"BC", "patches"},
                                              {"DR", "low drifting"},
                                              {"BL", "blowing"},
                                              {"SH", "showers"},
                                              {"TS", "thunderstorm"},
                                              {"FZ", "freezing"}}};
constexpr std::array<Code, 9> kPrecipitation {{{"DZ", "drizzle"},
                                               {"RA", "rain"},
                                               {"SN", "snow"},
                                               {"SG", "snow grain"},
                                               {"IC", "ice crystals"},
                                               {"PL", "ice pellet"},
                                               {"GR", "hail"},
                                               {"GS", "small hail"},
                                               {"UP", "unknown precipitation"}}};
constexpr std::array<Code, 8> kObscuration {{{"BR", "mist"},
                                             {"FG", "fog"},
                                             {"FU", "smoke"},
                                             {"VA", "volcanic ash"},
                                             {"DU", "floating dust"},
                                             {"SA", "sand"},
                                             {"HZ", "haze"},
                                             {"PY", "spray"}}};
constexpr std::array<Code, 6> kOther {{{"WS", "wind shear"},
                                       {"PO", "wave whirls"},
                                       {"SQ", "squalls"},
                                       {"FC", "funnel cloud / tornado"},
                                       {"SS", "sandstorm"},
                                       {"DS", "duststorm"}}};

constexpr const char* kNotMeasured = "not measured";
constexpr std::string_view kSnowClosure = "/SNOCLO";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool endsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// [begin, end) clamped to the text.
std::string_view part(std::string_view text, size_t begin, size_t end)
{
    if (begin >= text.size())
        return {};
    return text.substr(begin, std::min(end, text.size()) - begin);
}

// "R", a runway or none (the whole aerodrome), "/SNOCLO".
bool isSnowClosure(std::string_view group)
{
    return startsWith(group, "R") && endsWith(group, kSnowClosure) &&
           group.find('/') == group.size() - kSnowClosure.size();
}

bool allDigits(std::string_view text)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (!isDigit(c))
            return false;
    return true;
}

// What a report writes for a value it could not measure.
bool allSlashes(std::string_view text)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (c != '/')
            return false;
    return true;
}

// The leading decimal integer (sign allowed), 0 without one; saturates
// rather than overflow on a run of digits.
int leadingInt(std::string_view text)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && isDigit(text[i]); ++i)
        if (value < 100000000)
            value = value * 10 + (text[i] - '0');
    return static_cast<int>(negative ? -value : value);
}

// A temperature with "M" for minus.
int signedTemperature(std::string_view text)
{
    return startsWith(text, "M") ? -leadingInt(text.substr(1)) : leadingInt(text);
}

bool isMeasuredTemperature(std::string_view text)
{
    return allDigits(startsWith(text, "M") ? text.substr(1) : text);
}

WeatherToken* makeToken(int kind, std::string_view group, BaseString* text)
{
    return WeatherToken::create(kind, baseString(group), text);
}

WeatherToken* makeToken(int kind, std::string_view group, const char* text)
{
    return makeToken(kind, group, BaseString::stringWithCString(text));
}

WeatherToken* withValue(WeatherToken* token, int value)
{
    token->setValue(value);
    return token;
}

template <size_t N>
bool inTable(std::string_view code, const std::array<Code, N>& table)
{
    for (const Code& entry : table)
        if (entry.code == code)
            return true;
    return false;
}

// The group's phenomena without their intensity or proximity prefix, cut
// into whole two-letter codes ("NSW" stands alone). Empty when any piece is
// no code, so groups of other kinds that hold a code's letters somewhere
// ("VA" in CAVOK, "SG" across TS and GR) are no weather.
std::vector<std::string_view> weatherCodes(std::string_view group)
{
    if (startsWith(group, "+") || startsWith(group, "-"))
        group.remove_prefix(1);
    else if (startsWith(group, "VC"))
        group.remove_prefix(2);
    if (group == "NSW")
        return {group};
    std::vector<std::string_view> codes;
    if (group.empty() || group.size() % 2 != 0)
        return codes;
    for (size_t i = 0; i < group.size(); i += 2) {
        const std::string_view code = group.substr(i, 2);
        if (!inTable(code, kDescriptors) && !inTable(code, kPrecipitation) && !inTable(code, kObscuration) &&
            !inTable(code, kOther))
            return {};
        codes.push_back(code);
    }
    return codes;
}

// The text of the table's first code that the group holds.
template <size_t N>
const char* findCode(const std::vector<std::string_view>& codes, const std::array<Code, N>& table)
{
    for (const Code& entry : table)
        if (std::find(codes.begin(), codes.end(), entry.code) != codes.end())
            return entry.text;
    return nullptr;
}

// The current UTC year and month with the given day and time; values past
// their range carry over (hour 24 is the next day's midnight).
BaseDate* dateInMonth(double now, int monthOffset, int day, int hour, int minute)
{
    BaseDate current(now);
    auto* date = new (0) BaseDate(0.0);
    date->setComponents(current.year(), current.month() + monthOffset, day, hour, minute, 0);
    return date;
}

} // namespace

WeatherToken::WeatherToken(int kind, const BaseString* source, const BaseString* text)
    : kind_(kind), source_(source ? source->copy(0) : new BaseString()), text_(text ? text->copy(0) : new BaseString())
{
}

WeatherToken::~WeatherToken()
{
    release(source_);
    release(text_);
    release(date_);
}

WeatherToken* WeatherToken::create(int kind, const BaseString* source, const BaseString* text)
{
    return new (0) WeatherToken(kind, source, text);
}

const char* WeatherToken::className() const { return "WeatherToken"; }

void WeatherToken::setValue(int value)
{
    value_ = value;
    hasValue_ = true;
}

void WeatherToken::setDate(BaseDate* date) { setRetained(date_, date); }

// ---- recognisers --------------------------------------------------------------

WeatherToken* WeatherToken::parseStation(std::string_view group)
{
    if (group.size() != 4)
        return nullptr;
    for (char c : group)
        if (c < 'A' || c > 'Z')
            return nullptr;
    return makeToken(Station, group, BaseString::stringWithFormat("%.4s, ... airport", group.data()));
}

WeatherToken* WeatherToken::parseStationIdentifier(std::string_view group)
{
    if (group.size() != 4 || group[0] < 'A' || group[0] > 'Z')
        return nullptr;
    for (char c : group)
        if (!isDigit(c) && (c < 'A' || c > 'Z'))
            return nullptr;
    return makeToken(Station, group, BaseString::stringWithFormat("%.4s, ... airport", group.data()));
}

WeatherToken* WeatherToken::parseTime(std::string_view group, double now)
{
    if (startsWith(group, "FM") && group.size() == 6 && allDigits(group.substr(2)))
        return makeToken(Time, group,
                         BaseString::stringWithFormat("From %.2s:%.2s", group.data() + 2, group.data() + 4));
    if (startsWith(group, "FM") && group.size() == 8 && allDigits(group.substr(2)))
        return makeToken(Time, group,
                         BaseString::stringWithFormat("From %.2s:%.2s on day %.2s", group.data() + 4,
                                                      group.data() + 6, group.data() + 2));
    if (group.size() != 7 || group[6] != 'Z' || !allDigits(group.substr(0, 6)))
        return nullptr;
    BaseDate* date = dateInMonth(now, 0, leadingInt(part(group, 0, 2)), leadingInt(part(group, 2, 4)),
                                 leadingInt(part(group, 4, 6)));
    WeatherToken* token =
        makeToken(Time, group,
                  BaseString::stringWithFormat("%04u/%02u/%02u %02u:%02u utc", date->year(), date->month(), date->day(),
                                               date->hour(), date->minute()));
    token->setDate(date);
    return token;
}

WeatherToken* WeatherToken::parseValidity(std::string_view group, const BaseDate* reference, double now)
{
    if (!reference || group.size() != 9 || group.find('/') == std::string_view::npos)
        return nullptr;
    const int startDay = leadingInt(part(group, 0, 2));
    const int startHour = leadingInt(part(group, 2, 4));
    const int endDay = leadingInt(part(group, 5, 7));
    const int endHour = leadingInt(part(group, 7, 9));
    const bool wraps = endDay < startDay || (endDay == startDay && endHour < startHour);
    BaseDate* start = dateInMonth(now, 0, startDay, startHour, 0);
    BaseDate* end = dateInMonth(now, wraps ? 1 : 0, endDay, endHour, 0);
    BaseString* text;
    if (start->isSameDay(end, 0))
        text = BaseString::stringWithFormat("%04u-%02u-%02u %02u:%02u to %02u:%02u utc", start->year(), start->month(),
                                            start->day(), start->hour(), start->minute(), end->hour(), end->minute());
    else
        text = BaseString::stringWithFormat("%04u-%02u-%02u %02u:%02u to %04u-%02u-%02u %02u:%02u utc", start->year(),
                                            start->month(), start->day(), start->hour(), start->minute(), end->year(),
                                            end->month(), end->day(), end->hour(), end->minute());
    return makeToken(Validity, group, text);
}

WeatherToken* WeatherToken::parseTrend(std::string_view group)
{
    if (startsWith(group, "NOSIG"))
        return makeToken(Trend, group, "No significant changes");
    if (startsWith(group, "PROB")) {
        const int probability = leadingInt(group.substr(4));
        return makeToken(Trend, group,
                         probability < 1 ? BaseString::stringWithCString("Probability")
                                         : BaseString::stringWithFormat("Probability %i%%", probability));
    }
    if (startsWith(group, "BECMG"))
        return makeToken(Trend, group, "Becoming");
    if (startsWith(group, "TEMPO"))
        return makeToken(Trend, group, "Temporary");
    // The modifier of an amended forecast, said where it stands.
    if (group == "AMD")
        return makeToken(Trend, group, "Amended");
    return nullptr;
}

WeatherToken* WeatherToken::parseWeather(std::string_view group)
{
    // Wind shear names its layer and wind after the code.
    const std::vector<std::string_view> codes = startsWith(group, "WS") ? std::vector<std::string_view> {"WS"}
                                                                         : weatherCodes(group);
    const char* found[] = {findCode(codes, kDescriptors), findCode(codes, kPrecipitation),
                           findCode(codes, kObscuration), findCode(codes, kOther)};
    auto* text = new (0) BaseString();
    if (startsWith(group, "+"))
        text->appendBytes("heavy");
    else if (startsWith(group, "-"))
        text->appendBytes("light");
    else if (startsWith(group, "VC"))
        text->appendBytes("in the vicinity");
    bool any = false;
    for (const char* item : found) {
        if (!item)
            continue;
        any = true;
        if (!text->isEmpty())
            text->appendBytes(" ");
        text->appendBytes(item);
    }
    if (!any)
        return nullptr;
    if (startsWith(group, "WS")) {
        const std::string_view direction = part(group, 6, 9);
        const std::string_view speed = part(group, 9, 11);
        text->appendFormat(" at %dft AGL true direction %S° at %S %s", leadingInt(part(group, 2, 5)) * 100,
                           baseString(direction), baseString(speed), endsWith(group, "MPS") ? "mps" : "kt");
    }
    return makeToken(Weather, group, text);
}

WeatherToken* WeatherToken::parseClouds(std::string_view group)
{
    struct Cover {
        std::string_view prefix;
        const char* text;
        bool ceiling;
    };
    static constexpr Cover kCovers[] = {{"SKC", "sky clear", false},     {"FEW", "few clouds", false},
                                        {"SCT", "scattered clouds", false}, {"BKN", "broken clouds", true},
                                        {"OVC", "overcast", true},           {"CLR", "clear", false},
                                        {"NSC", "no significant clouds", false},
                                        {"CAVOK", "ceiling and visibility ok", false}};
    const Cover* cover = nullptr;
    for (const Cover& candidate : kCovers)
        if (startsWith(group, candidate.prefix)) {
            cover = &candidate;
            break;
        }
    if (!cover)
        return nullptr;
    auto* text = BaseString::stringWithCString(cover->text);
    int value = cover->ceiling ? -1 : 5000;
    const bool heightMissing = group.size() >= 6 && allSlashes(part(group, 3, 6));
    if (heightMissing) {
        text->appendBytes(", height not measured");
    } else if (group.size() >= 6 && leadingInt(part(group, 3, 6)) >= 1) {
        const int height = leadingInt(part(group, 3, 6)) * 100;
        text->appendFormat(" at %ift AGL", height);
        if (cover->ceiling)
            value = height;
    }
    if (endsWith(group, "TCU"))
        text->appendBytes(" towering cumulus");
    else if (endsWith(group, "CB"))
        text->appendBytes(" cumulo nimbus");
    WeatherToken* token = makeToken(Clouds, group, text);
    return heightMissing ? token : withValue(token, value);
}

WeatherToken* WeatherToken::parseWind(std::string_view group)
{
    const size_t variable = group.find('V');
    if (variable == 3 && group.find('V', variable + 1) == std::string_view::npos)
        return makeToken(Wind, group,
                         BaseString::stringWithFormat("var. %S to %S", baseString(group.substr(0, 3)),
                                                      baseString(group.substr(4))));
    const bool mps = endsWith(group, "MPS");
    if (!mps && !endsWith(group, "KT"))
        return nullptr;
    const char* unit = mps ? "mps" : "kt";
    const std::string_view direction = part(group, 0, 3);
    const std::string_view speedText = part(group, 3, 6);
    const bool directionMissing = allSlashes(direction);
    const bool speedMissing = speedText.empty() || speedText[0] == '/';
    const int speed = leadingInt(speedText);
    BaseString* text;
    if (speedMissing && (directionMissing || startsWith(group, "VRB")))
        text = BaseString::stringWithCString(kNotMeasured);
    else if (speedMissing)
        text = BaseString::stringWithFormat("%S°, speed not measured", baseString(direction));
    else if (startsWith(group, "VRB"))
        text = BaseString::stringWithFormat("variable %i %s", speed, unit);
    else if (directionMissing)
        text = BaseString::stringWithFormat("direction not measured, %i %s", speed, unit);
    else
        text = BaseString::stringWithFormat("%S° at %i %s", baseString(direction), speed, unit);
    const size_t gust = group.find('G');
    if (gust != std::string_view::npos && !speedMissing)
        text->appendFormat(" gusting %i %s", leadingInt(group.substr(gust + 1)), unit);
    return makeToken(Wind, group, text);
}

WeatherToken* WeatherToken::parseVisibility(std::string_view group)
{
    const bool statuteMiles = endsWith(group, "SM");
    const bool noDirectionalVariation = endsWith(group, "NDV");
    if (group == "////" || (statuteMiles && allSlashes(group.substr(0, group.size() - 2))))
        return makeToken(Visibility, group, kNotMeasured);
    int number = leadingInt(group);
    char fourDigits[16];
    std::snprintf(fourDigits, sizeof fourDigits, "%04i", number);
    if (!statuteMiles && !noDirectionalVariation && !(group.size() == 4 && group == fourDigits))
        return nullptr;
    const bool lowerBound = startsWith(group, "P");
    if (lowerBound)
        number = leadingInt(group.substr(1));
    if (number == 9999)
        return withValue(makeToken(Visibility, group, "10km or more"), 9999);
    // A distance in miles too large to hold in metres is no visibility.
    if (statuteMiles && number > std::numeric_limits<int>::max() / 1609)
        return nullptr;
    if (statuteMiles)
        return withValue(makeToken(Visibility, group,
                                   BaseString::stringWithFormat("%s%i statute miles", lowerBound ? "more than " : "",
                                                                number)),
                         number * 1609);
    return withValue(makeToken(Visibility, group,
                               BaseString::stringWithFormat(noDirectionalVariation
                                                                ? "%i meters, no directional variation"
                                                                : "%i meters",
                                                            number)),
                     number);
}

WeatherToken* WeatherToken::parseRunwayState(std::string_view group)
{
    if (!isSnowClosure(group))
        return nullptr;
    const std::string_view runway = group.substr(1, group.size() - 1 - kSnowClosure.size());
    if (runway.empty())
        return makeToken(RunwayState, group, "aerodrome closed by snow");
    return makeToken(RunwayState, group, BaseString::stringWithFormat("%S closed by snow", baseString(runway)));
}

WeatherToken* WeatherToken::parseRunwayVisualRange(std::string_view group)
{
    const size_t slash = group.find('/');
    if (!startsWith(group, "R") || slash == std::string_view::npos || isSnowClosure(group))
        return nullptr;
    const std::string_view runway = group.substr(1, slash - 1);
    return makeToken(RunwayVisualRange, group,
                     BaseString::stringWithFormat("%S %i %s", baseString(runway), leadingInt(group.substr(slash + 1)),
                                                  endsWith(group, "FT") ? "ft" : "m"));
}

WeatherToken* WeatherToken::parseTemperature(std::string_view group)
{
    const size_t slash = group.find('/');
    if (group.size() > 7 || slash == std::string_view::npos)
        return nullptr;
    const std::string_view air = group.substr(0, slash);
    const std::string_view dewPoint = group.substr(slash + 1);
    const bool airMeasured = isMeasuredTemperature(air);
    const bool dewPointMeasured = isMeasuredTemperature(dewPoint);
    // Each side is a temperature or says it was not measured; a group with
    // neither ("//", "///") is no temperature at all.
    if ((!airMeasured && !air.empty() && !allSlashes(air)) ||
        (!dewPointMeasured && !dewPoint.empty() && !allSlashes(dewPoint)) || (!airMeasured && !dewPointMeasured))
        return nullptr;
    auto* text = new (0) BaseString();
    if (airMeasured)
        text->appendFormat("%i", signedTemperature(air));
    else
        text->appendBytes(kNotMeasured);
    if (dewPointMeasured)
        text->appendFormat(", dp %i", signedTemperature(dewPoint));
    else
        text->appendFormat(", dp %s", kNotMeasured);
    return makeToken(Temperature, group, text);
}

WeatherToken* WeatherToken::parseExtremeTemperature(std::string_view group, double now)
{
    const bool maximum = startsWith(group, "TX");
    const size_t slash = group.find('/');
    if ((!maximum && !startsWith(group, "TN")) || slash == std::string_view::npos || !endsWith(group, "Z"))
        return nullptr;
    const int value = signedTemperature(group.substr(2, slash - 2));
    const std::string_view when = group.substr(slash + 1);
    BaseDate* date = dateInMonth(now, 0, leadingInt(part(when, 0, 2)), leadingInt(part(when, 2, 4)), 0);
    return makeToken(maximum ? MaxTemperature : MinTemperature, group,
                     BaseString::stringWithFormat("%i at %02u:%02u utc", value, date->hour(), date->minute()));
}

WeatherToken* WeatherToken::parseQNH(std::string_view group)
{
    if (!startsWith(group, "Q") && !startsWith(group, "A"))
        return nullptr;
    // A forecast's lowest pressure in inches ("QNH2980INS").
    const bool forecastInches = startsWith(group, "QNH") && endsWith(group, "INS") && group.size() == 10 &&
                                allDigits(group.substr(3, 4));
    const std::string_view digits = forecastInches ? group.substr(3, 4) : group.substr(1);
    if (allSlashes(digits))
        return makeToken(QNH, group, kNotMeasured);
    if (digits.empty() || !isDigit(digits[0]))
        return nullptr;
    const int number = leadingInt(digits);
    float pressure = static_cast<float>(number);
    if (forecastInches || startsWith(group, "A"))
        pressure = static_cast<float>(static_cast<float>(number) * 0.01f / 0.0295300586467);
    return makeToken(QNH, group, BaseString::stringWithFormat("%.01f hPa", static_cast<double>(pressure)));
}

// ---- texts ------------------------------------------------------------------------

const char* WeatherToken::typeNameForKind(int kind)
{
    static constexpr const char* kNames[] = {"Unknown",    "Station",     "Time",
                                             "Validity",   "Wind",        "Clouds",
                                             "Weather",    "Visibility",  "Runway visual range",
                                             "Temperature", "Max temperature", "Min temperature",
                                             "QNH",        "Trend",       "Remark",
                                             "Runway state"};
    return kind >= 0 && kind < static_cast<int>(std::size(kNames)) ? kNames[kind] : "?";
}

BaseString* WeatherToken::typeName() const { return BaseString::stringWithCString(typeNameForKind(kind_)); }

BaseString* WeatherToken::textLine() const
{
    if (kind_ == Trend)
        return BaseString::stringWithString(text_);
    return BaseString::stringWithFormat("%s: %S", typeNameForKind(kind_), text_);
}

BaseString* WeatherToken::htmlItem() const
{
    const char* type = typeNameForKind(kind_);
    BaseString* text = text_->stringByEscapingXMLEntities();
    if (kind_ == Trend)
        return BaseString::stringWithFormat("<li class=\"%s\">%S</li>", type, text);
    return BaseString::stringWithFormat(
        "<li class=\"%s\"><span class=\"type\">%s:</span><span class=\"content\">%S</span></li>", type, type, text);
}

BaseDictionary* WeatherToken::toDictionary() const
{
    auto* dictionary = new (0) BaseDictionary();
    dictionary->setObjectForCStringKey(typeName(), "type");
    dictionary->setObjectForCStringKey(text_, "description");
    return dictionary;
}

BaseString* WeatherToken::toString(uint32_t) const { return textLine(); }
