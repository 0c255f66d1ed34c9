#include "pelindor/briefing/NotamsDatabase.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/diagnostics/Diagnostics.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDate.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNull.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/eventloop/BaseEventLoop.h"
#include "qlx/sql/SQLWrapper.h"
#include "qlx/storage/StoragePaths.h"

namespace {

constexpr std::string_view kArea = "pelindor.briefing";
constexpr int32_t kReadWriteCreate = 0x6;
constexpr double kRadiansPerDegree = 0.017453292519943295;
// A day range longer than a month is no day list of a month: it adds
// nothing, so that a text cannot ask for billions of periods.
constexpr int kLongestDayRange = 31;

constexpr const char* kCreationScript =
    "BEGIN;\n"
    "CREATE TABLE IF NOT EXISTS notams (id INTEGER PRIMARY KEY, briefing_id TEXT, notam_id TEXT, "
    "location_indicator TEXT, location_unique_id TEXT, latitude REAL, longitude REAL, radius REAL, min_lon REAL, "
    "max_lon REAL, min_lat REAL, max_lat REAL, begin_period REAL, end_period REAL, detailed_periods TEXT, "
    "raw_notam TEXT);\n"
    "CREATE TABLE IF NOT EXISTS briefings (id INTEGER PRIMARY KEY, briefing_id TEXT);\n"
    "CREATE INDEX briefing_id_idx ON notams(briefing_id);\n"
    "CREATE INDEX notam_id_idx ON notams(notam_id);\n"
    "CREATE INDEX location_indicator_idx ON notams(location_indicator);\n"
    "CREATE INDEX lat_idx ON notams(latitude);\n"
    "CREATE INDEX lon_idx ON notams(longitude);\n"
    "CREATE INDEX min_lon_idx ON notams(min_lon);\n"
    "CREATE INDEX max_lon_idx ON notams(max_lon);\n"
    "CREATE INDEX min_lat_idx ON notams(min_lat);\n"
    "CREATE INDEX max_lat_idx ON notams(max_lat);\n"
    "CREATE INDEX begin_period_idx ON notams(begin_period);\n"
    "CREATE INDEX end_period_idx ON notams(end_period);\n"
    "CREATE INDEX briefing_idx ON briefings(briefing_id);\n"
    "COMMIT;\n";

// The pieces between the separators, empty ones included; the whole text
// when the separator does not occur.
std::vector<std::string_view> split(std::string_view text, std::string_view separator)
{
    std::vector<std::string_view> pieces;
    std::size_t from = 0;
    for (std::size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator, from)) {
        pieces.push_back(text.substr(from, at - from));
        from = at + separator.size();
    }
    pieces.push_back(text.substr(from));
    return pieces;
}

// The leading decimal integer, 0 when there is none (as the base library
// reads integers from texts).
int integerOf(std::string_view text)
{
    return BaseString(text.data(), static_cast<int>(text.size())).intValue();
}

std::string_view viewOf(const BaseString* text)
{
    return text ? text->view() : std::string_view();
}

double utcSeconds(int year, int month, int day, int hour, int minute)
{
    BaseDate date(0.0);
    date.setComponents(year, month, day, hour, minute, 0);
    return date.seconds();
}

BaseArray* newPair(double start, double end)
{
    auto* pair = new (0) BaseArray();
    pair->addObject(new (0) BaseNumber(start));
    pair->addObject(new (0) BaseNumber(end));
    return pair;
}

double pairValue(const BaseObject* pair, uint32_t index)
{
    const auto* array = dynamic_cast<const BaseArray*>(pair);
    const auto* number = dynamic_cast<const BaseNumber*>(array ? array->objectAtIndex(index) : nullptr);
    return number ? number->doubleValue() : 0;
}

// "DD-Mon-YYYY HH:MM" and one or two ignored words (NotamsDatabase::parseNotamDate).
double parseDate(std::string_view text);

// The text with every code point beyond ASCII (a degree sign, a prime)
// turned into ":".
std::string normalizeCoordinateText(std::string_view text)
{
    std::string normalized;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            normalized += static_cast<char>(byte);
            ++i;
            continue;
        }
        normalized += ':';
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            ++i;
    }
    return normalized;
}

double parseCoordinate(const BaseString* text, char positive, char negative, double limit)
{
    const std::string_view view = viewOf(text);
    if (view.empty() || (view.back() != positive && view.back() != negative))
        return NotamsDatabase::kUnreadableCoordinate;
    const std::string normalized = normalizeCoordinateText(view);
    const std::vector<std::string_view> pieces = split(normalized, ":");
    if (pieces.size() != 2)
        return NotamsDatabase::kUnreadableCoordinate;
    // strtod stops at the first character of no number: the minutes' prime
    // and the letter are ignored.
    double value = std::strtod(std::string(pieces[0]).c_str(), nullptr) +
                   std::strtod(std::string(pieces[1]).c_str(), nullptr) / 60;
    if (view.back() == negative)
        value = -value;
    if (!(value >= -limit && value <= limit))
        return NotamsDatabase::kUnreadableCoordinate;
    return value;
}

// The days of a "d , d-d , Mon YYYY" list; false when it is none.
bool parseDayList(std::string_view text, int& year, int& month, std::vector<int>& days)
{
    const std::vector<std::string_view> items = split(text, " , ");
    if (items.size() < 2)
        return false;
    const std::vector<std::string_view> monthYear = split(items.back(), " ");
    if (monthYear.size() < 2)
        return false;
    month = NotamsDatabase::monthNumber(monthYear[0]);
    if (month <= 0)
        return false;
    year = integerOf(monthYear[1]);
    for (std::size_t i = 0; i + 1 < items.size(); ++i) {
        if (items[i].find('-') == std::string_view::npos) {
            days.push_back(integerOf(items[i]));
            continue;
        }
        const std::vector<std::string_view> range = split(items[i], "-");
        if (range.size() != 2)
            continue;
        const int first = integerOf(range[0]);
        const int last = integerOf(range[1]);
        if (last < first || static_cast<long long>(last) - first >= kLongestDayRange)
            continue;
        for (int day = first; day <= last; ++day)
            days.push_back(day);
    }
    return true;
}

// "HH:MM"; false unless exactly two pieces.
bool parseTime(std::string_view text, int& hour, int& minute)
{
    const std::vector<std::string_view> pieces = split(text, ":");
    if (pieces.size() != 2)
        return false;
    hour = integerOf(pieces[0]);
    minute = integerOf(pieces[1]);
    return true;
}

BaseArray* parameters(std::initializer_list<BaseObject*> values)
{
    auto* array = new (0) BaseArray();
    for (BaseObject* value : values)
        array->addObject(value ? value : BaseNull::null());
    return array;
}

BaseNumber* number(double value)
{
    return new (0) BaseNumber(value);
}

// Now, in whole seconds.
double now()
{
    return std::floor(BaseDate::currentTime());
}

}  // namespace

NotamsDatabase* NotamsDatabase::sharedInstance()
{
    static NotamsDatabase* const shared = [] {
        auto* store = new NotamsDatabase();
        if (!store->open(nullptr))
            Diagnostics::report(Diagnostics::Level::error, kArea, "The NOTAM store cannot be opened");
        NotamLocationsSource::setShared(store);
        return store;
    }();
    return shared;
}

NotamsDatabase::NotamsDatabase() = default;

NotamsDatabase::~NotamsDatabase()
{
    release(database_);
}

const char* NotamsDatabase::className() const
{
    return "NotamsDatabase";
}

bool NotamsDatabase::open(BaseString* folder)
{
    BaseAutoreleasePool pool;
    BaseString* where = folder ? folder : StoragePaths::briefingsPath();
    if (!where)
        return false;
    BaseString* path = BaseString::stringWithFormat("%S/%s", where, kFileName);
    release(database_);
    database_ = new SQLWrapper(path, kReadWriteCreate | SQLWrapper::kOpenAtConstruction | SQLWrapper::kLockable,
                               kCreationScript);
    const bool opened = database_->handle() != nullptr;
    purgeExpired();
    return opened;
}

// ---- storing ----------------------------------------------------------------------------

bool NotamsDatabase::storeBriefing(BaseString* briefingId, BaseDictionary* answer)
{
    BaseAutoreleasePool pool;
    if (!database_)
        return false;
    auto* found = new (0) BaseArray();
    if (database_->execBound("SELECT * FROM briefings WHERE briefing_id=?;", parameters({briefingId}), found) &&
        found->count() > 0)
        return true;
    if (!answer)
        return false;
    const bool aerodromes =
        storeLocations(briefingId, dynamic_cast<BaseArray*>(answer->objectForCStringKey("aerodromes")));
    const bool firs = storeLocations(briefingId, dynamic_cast<BaseArray*>(answer->objectForCStringKey("FIR")));
    if (!database_->execBound("INSERT INTO briefings (briefing_id) VALUES (?);", parameters({briefingId}), nullptr))
        Diagnostics::report(Diagnostics::Level::warning, kArea, "The briefing could not be recorded");
    postChange();
    return aerodromes && firs;
}

bool NotamsDatabase::storeLocations(BaseString* briefingId, BaseArray* locations)
{
    bool stored = true;
    for (uint32_t i = 0; locations && i < locations->count(); ++i) {
        auto* location = dynamic_cast<BaseDictionary*>(locations->objectAtIndex(i));
        auto* messages = dynamic_cast<BaseArray*>(BaseDictionary::objectForCStringKey(location, "messages"));
        if (!messages || messages->count() == 0)
            continue;
        BaseString* indicator = location->stringForCStringKey("ICAOCode", nullptr);
        for (uint32_t m = 0; m < messages->count(); ++m) {
            auto* message = dynamic_cast<BaseDictionary*>(messages->objectAtIndex(m));
            if (message && parseOneMessage(briefingId, indicator, message))
                continue;
            BaseObject* item = messages->objectAtIndex(m);
            Diagnostics::reportFormat(Diagnostics::Level::info, kArea, "Failed to parse NOTAM message %s",
                                      item ? item->toString(BaseFormatQuotedPropertyList)->cString() : "(null)");
            stored = false;
        }
    }
    return stored;
}

bool NotamsDatabase::parseOneMessage(BaseString* briefingId, BaseString* locationIndicator, BaseDictionary* message)
{
    BaseAutoreleasePool pool;
    BaseString* type = BaseDictionary::stringForCStringKey(message, "type", nullptr);
    if (!type || type->view() != "NOTAM")
        return false;
    const double longitude = parseLongitude(message->stringForCStringKey("longitude", nullptr));
    const double latitude = parseLatitude(message->stringForCStringKey("latitude", nullptr));
    if (longitude >= kUnreadableCoordinate || latitude >= kUnreadableCoordinate)
        return true;

    auto* texts = dynamic_cast<BaseArray*>(message->objectForCStringKey("itemD"));
    if (!texts) {
        texts = new (0) BaseArray();
        texts->addObject(BaseString::stringWithFormat("%S to %S", message->stringForCStringKey("itemB", nullptr),
                                                      message->stringForCStringKey("itemC", nullptr)));
    }
    const double radius = message->doubleForCStringKey("radius", 0);
    const Periods periods = parsePeriods(texts);
    BaseString* locationId = BaseString::stringWithFormat("%.3fx%.3f", latitude, longitude);

    const double d = radius / 60;
    const double e = d / std::cos(latitude * kRadiansPerDegree);
    insertNotam(parameters({briefingId, message->stringForCStringKey("longID", nullptr), locationIndicator,
                                   locationId, number(radius), number(latitude), number(longitude),
                                   number(longitude - e), number(longitude + e), number(latitude - d),
                                   number(latitude + d), number(periods.begin), number(periods.end),
                                   periods.periods->toString(BaseFormatJSON),
                                   message->stringForCStringKey("itemE", nullptr)}));
    return true;
}

bool NotamsDatabase::insertNotam(BaseArray* values)
{
    const bool inserted = database_ && database_->execBound(
        "INSERT INTO notams (briefing_id,notam_id,location_indicator,location_unique_id,radius,latitude,longitude,"
        "min_lon,max_lon,min_lat,max_lat,begin_period,end_period,detailed_periods,raw_notam) "
        "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);",
        values, nullptr);
    if (!inserted)
        Diagnostics::report(Diagnostics::Level::warning, kArea, "A NOTAM could not be stored");
    return inserted;
}

// ---- removing ---------------------------------------------------------------------------

void NotamsDatabase::deleteBriefing(BaseString* briefingId)
{
    BaseAutoreleasePool pool;
    if (!database_)
        return;
    BaseArray* id = parameters({briefingId});
    if (!database_->execBound("DELETE FROM notams WHERE briefing_id=?;", id, nullptr) ||
        !database_->execBound("DELETE FROM briefings WHERE briefing_id=?;", id, nullptr))
        Diagnostics::report(Diagnostics::Level::warning, kArea, "A briefing's NOTAMs could not be deleted");
    postChange();
}

void NotamsDatabase::purgeExpired()
{
    BaseAutoreleasePool pool;
    if (database_ &&
        !database_->execBound("DELETE FROM notams WHERE end_period < ?;", parameters({number(now() - kPurgeAge)}),
                              nullptr))
        Diagnostics::report(Diagnostics::Level::warning, kArea, "Expired NOTAMs could not be purged");
    postChange();
}

void NotamsDatabase::postChange()
{
    BaseEventLoop::mainLoop()->postMessage(BaseString::stringWithCString(kChangeNotification), nullptr, this, 0);
}

// ---- queries ----------------------------------------------------------------------------

BaseArray* NotamsDatabase::getNotamsAround(double longitude, double latitude, double radius, bool timeFlag)
{
    auto* rows = new (0) BaseArray();
    if (!database_)
        return rows;
    const double r = radius / 111120;
    const double e = r / std::cos(latitude * kRadiansPerDegree);
    BaseArray* box = parameters({number(longitude - e), number(longitude + e), number(latitude - r),
                                 number(latitude + r)});
    if (timeFlag) {
        const double start = now();
        BaseArray* values = parameters({number(start + kTimeWindow), number(start)});
        values->addObjectsFromArray(box);
        (void)database_->execBound("SELECT * FROM notams WHERE (?>begin_period AND ?<end_period) AND longitude "
                                   "BETWEEN ? AND ? AND latitude BETWEEN ? AND ? group by notam_id;",
                                   values, rows);
    } else {
        (void)database_->execBound(
            "SELECT * FROM notams WHERE longitude BETWEEN ? AND ? AND latitude BETWEEN ? AND ? group by notam_id;",
            box, rows);
    }
    return rows;
}

BaseArray* NotamsDatabase::getNotamLocationsInBox(double minLongitude, double minLatitude, double maxLongitude,
                                                  double maxLatitude, bool timeFlag)
{
    auto* rows = new (0) BaseArray();
    if (!database_)
        return rows;
    BaseArray* box =
        parameters({number(maxLatitude), number(minLatitude), number(maxLongitude), number(minLongitude)});
    if (timeFlag) {
        const double start = now();
        BaseArray* values = parameters({number(start + kTimeWindow), number(start)});
        values->addObjectsFromArray(box);
        (void)database_->execBound(
            "SELECT MAX(radius),location_unique_id,min_lon,max_lon,min_lat,max_lat FROM notams WHERE radius<999 AND "
            "(?>begin_period AND ?<end_period) AND (min_lat<? AND ?<max_lat AND min_lon<? AND ?<max_lon) GROUP BY "
            "location_unique_id;",
            values, rows);
    } else {
        (void)database_->execBound(
            "SELECT MAX(radius),location_unique_id,min_lon,max_lon,min_lat,max_lat FROM notams WHERE radius<999 AND "
            "(min_lat<? AND ?<max_lat AND min_lon<? AND ?<max_lon) GROUP BY location_unique_id;",
            box, rows);
    }
    return rows;
}

// ---- parsing ----------------------------------------------------------------------------

double NotamsDatabase::parseLongitude(const BaseString* text)
{
    return parseCoordinate(text, 'E', 'W', 180);
}

double NotamsDatabase::parseLatitude(const BaseString* text)
{
    return parseCoordinate(text, 'N', 'S', 90);
}

NotamsDatabase::Periods NotamsDatabase::parsePeriods(const BaseArray* texts)
{
    Periods result {new (0) BaseArray(), kNoBegin, kNoEnd};
    std::vector<std::pair<double, double>> pairs;
    for (uint32_t i = 0; texts && i < texts->count(); ++i) {
        auto* text = dynamic_cast<BaseString*>(texts->objectAtIndex(i));
        if (!text)
            continue;
        const bool timelapse = text->containsString("on");
        auto* read = new (0) BaseArray();
        if (!(timelapse ? parseTimelapsePeriod(text, read) : parseDatePeriod(text, read))) {
            Diagnostics::reportFormat(Diagnostics::Level::info, kArea, timelapse
                                                                          ? "Failed to parse timelapse period %s"
                                                                          : "Failed to parse date period %s",
                                      text->cString());
            continue;
        }
        for (uint32_t p = 0; p < read->count(); ++p) {
            const double start = pairValue(read->objectAtIndex(p), 0);
            const double end = pairValue(read->objectAtIndex(p), 1);
            pairs.emplace_back(start, end);
            result.begin = std::min(result.begin, start);
            result.end = std::max(result.end, end);
        }
    }
    // Periods that do not overlap come in ascending order of time.
    std::sort(pairs.begin(), pairs.end());
    for (const auto& [start, end] : pairs)
        result.periods->addObject(newPair(start, end));
    return result;
}

bool NotamsDatabase::parseDatePeriod(const BaseString* text, BaseArray* periods)
{
    const std::vector<std::string_view> sides = split(viewOf(text), " to ");
    if (sides.size() != 2)
        return false;
    const auto side = [](std::string_view piece, double perm) { return piece == "PERM" ? perm : parseDate(piece); };
    const double start = side(sides[0], BaseDate::kDistantPastSeconds);
    const double end = side(sides[1], BaseDate::kDistantFutureSeconds);
    if (!(start < end))
        return false;
    periods->addObject(newPair(start, end));
    return true;
}

bool NotamsDatabase::parseTimelapsePeriod(const BaseString* text, BaseArray* periods)
{
    const std::vector<std::string_view> pieces = split(viewOf(text), " on ");
    if (pieces.size() != 2)
        return false;
    const std::size_t open = pieces[1].find('[');
    const std::size_t close = pieces[1].rfind(']');
    const std::string_view list = open != std::string_view::npos && close != std::string_view::npos && close > open
                                      ? pieces[1].substr(open + 1, close - open - 1)
                                      : std::string_view();
    int year = 0;
    int month = 0;
    std::vector<int> days;
    if (!parseDayList(list, year, month, days))
        return false;
    const std::vector<std::string_view> range = split(pieces[0], " - ");
    int startHour = 0, startMinute = 0, endHour = 0, endMinute = 0;
    if (range.size() != 2 || !parseTime(range[0], startHour, startMinute) || !parseTime(range[1], endHour, endMinute))
        return false;
    for (int day : days)
        periods->addObject(newPair(utcSeconds(year, month, day, startHour, startMinute),
                                   utcSeconds(year, month, day, endHour, endMinute)));
    return true;
}

double NotamsDatabase::parseNotamDate(const BaseString* text)
{
    return parseDate(viewOf(text));
}

namespace {

double parseDate(std::string_view text)
{
    const std::vector<std::string_view> words = split(text, " ");
    if (words.size() != 3 && words.size() != 4)
        return NotamsDatabase::kUnreadableDate;
    const std::vector<std::string_view> date = split(words[0], "-");
    const std::vector<std::string_view> time = split(words[1], ":");
    if (date.size() != 3 || time.size() != 2)
        return NotamsDatabase::kUnreadableDate;
    const int month = NotamsDatabase::monthNumber(date[1]);
    if (month <= 0)
        return NotamsDatabase::kUnreadableDate;
    return utcSeconds(integerOf(date[2]), month, integerOf(date[0]), integerOf(time[0]), integerOf(time[1]));
}

}  // namespace

int NotamsDatabase::monthNumber(std::string_view name)
{
    static constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int i = 0; i < 12; ++i) {
        if (kMonths[i] == name)
            return i + 1;
    }
    return -1;
}

BaseString* formatNotamDate(const BaseDate* date)
{
    if (!date)
        return BaseString::stringWithCString("unknown");
    if (date->seconds() == BaseDate::kDistantPastSeconds || date->seconds() == BaseDate::kDistantFutureSeconds)
        return BaseString::stringWithCString("PERM");
    return BaseString::stringWithFormat("%04u-%02u-%02u %02u:%02u UTC", static_cast<unsigned>(date->year()),
                                        static_cast<unsigned>(date->month()), static_cast<unsigned>(date->day()),
                                        static_cast<unsigned>(date->hour()), static_cast<unsigned>(date->minute()));
}
