#include "pelindor/aerodata/BaseTimeZone.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "pelindor/aerodata/BasePolygon.h"
#include "pelindor/aerodata/PosixTimeZoneRule.h"
#include "pelindor/aerodata/ZoneInfoFile.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDate.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/sql/SQLWrapper.h"
#include "qlx/storage/StoragePaths.h"

namespace {

constexpr double kWinterMoment = 1358380833.25; // 2013-01-17T00:00:33.25Z
constexpr double kSummerMoment = 1374019233.25; // 2013-07-17T00:00:33.25Z

// The zone name of the first boundary that holds the position, or null.
BaseString* zoneNameFromDatabase(BaseString* path, double latitude, double longitude)
{
    BaseRef<SQLWrapper> database =
        adoptRef(new SQLWrapper(path, SQLWrapper::kOpenAtConstruction | 0x1, nullptr));
    BaseArray* rows = new (0) BaseArray();
    BaseString* select =
        BaseString::stringWithFormat("SELECT zone_id,boundary FROM Boundaries WHERE %f BETWEEN minLon AND maxLon;",
                                     longitude);
    if (!database->exec(select->cString(), &rows))
        return nullptr;
    BaseRef<BaseString> found;
    for (uint32_t i = 0; i < rows->count() && !found; ++i) {
        BaseAutoreleasePool pool;
        auto* row = static_cast<BaseDictionary*>(rows->objectAtIndex(i));
        BasePolygon* boundary = BasePolygon::fromZonePolygonBlob(row->stringForCStringKey("boundary", nullptr), true);
        if (!boundary || !boundary->containsPoint(longitude, latitude))
            continue;
        // The identifier goes into the SQL as a number, never as stored text.
        BaseString* lookup = BaseString::stringWithFormat("SELECT name FROM zones WHERE zone_id=%lld;",
                                                          row->longLongForCStringKey("zone_id", 0));
        BaseArray* names = new (0) BaseArray();
        if (!database->exec(lookup->cString(), &names) || names->count() == 0)
            break;
        BaseString* name = static_cast<BaseDictionary*>(names->lastObject())->stringForCStringKey("name", nullptr);
        if (!name)
            break;
        found = BaseRef<BaseString>::retain(name);
    }
    return found ? BaseObject::autorelease(found.take()) : nullptr;
}

} // namespace

BaseTimeZone::BaseTimeZone(BaseString* name) : name_(retain(name)) {}

BaseTimeZone::~BaseTimeZone() { release(name_); }

const char* BaseTimeZone::className() const { return "BaseTimeZone"; }

BaseString* BaseTimeZone::nauticalZoneName(double longitude)
{
    const int hours = static_cast<int>(std::floor((longitude + 7.5) / 15.0));
    return longitude >= 0 ? BaseString::stringWithFormat("GMT-%i", hours)
                          : BaseString::stringWithFormat("GMT+%i", -hours);
}

BaseTimeZone* BaseTimeZone::timeZoneAt(double latitude, double longitude)
{
    BaseString* name = nullptr;
    if (BaseString* path = StoragePaths::resourcePathForName(BaseString::fromLiteral("timezones.db")))
        name = zoneNameFromDatabase(path, latitude, longitude);
    return new (0) BaseTimeZone(name ? name : nauticalZoneName(longitude));
}

double BaseTimeZone::gmtOffset(const BaseDate* date) const
{
    // Kept to the calendar's range; a moment that is not a number reads as 1970.
    constexpr auto kLimit = static_cast<double>(PosixTimeZoneRule::kCalendarLimit);
    const double seconds = date ? date->seconds() : BaseDate::currentTime();
    const auto moment =
        static_cast<int64_t>(std::isnan(seconds) ? 0 : std::clamp(std::floor(seconds), -kLimit, kLimit));
    // Read as the C library reads a TZ value: a zone file of that name, else
    // a POSIX rule ("GMT-2"), else UTC. The process's own zone is never
    // touched, so no other local time of the program moves meanwhile.
    const std::string name = name_ && !name_->isEmpty() ? name_->cString() : "UTC0";
    if (const std::optional<ZoneInfoFile> zone = ZoneInfoFile::load(name))
        return static_cast<double>(zone->offsetAt(moment));
    if (const std::optional<PosixTimeZoneRule> rule = PosixTimeZoneRule::parse(name))
        return static_cast<double>(rule->offsetAt(moment));
    return 0;
}

BaseString* BaseTimeZone::toString(uint32_t) const
{
    BaseRef<BaseDate> winter = adoptRef(new BaseDate(kWinterMoment));
    BaseRef<BaseDate> summer = adoptRef(new BaseDate(kSummerMoment));
    return BaseString::stringWithFormat("%S utc-offset %.1f utc-offset-dst %.1f\n", name_,
                                        gmtOffset(winter.get()) / 3600.0, gmtOffset(summer.get()) / 3600.0);
}
