#include "pelindor/weather/WeatherStationsLoader.h"

#include <cmath>
#include <mutex>

#include "pelindor/aerodata/AreaCache.h"
#include "pelindor/aerodata/GeoUtilities.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/storage/StoragePaths.h"

namespace {

constexpr double kMetresPerNauticalMile = 1852.0;

double columnDouble(const BaseDictionary* row, const char* column)
{
    const BaseString* text = dynamic_cast<const BaseString*>(row->objectForCStringKey(column));
    return text ? std::strtod(text->cString(), nullptr) : NAN;
}

} // namespace

WeatherStationsLoader::WeatherStationsLoader(AreaCache* cache) : cache_(cache) { reloadSources(); }

WeatherStationsLoader::~WeatherStationsLoader() { stopObserving(); }

const char* WeatherStationsLoader::className() const { return "WeatherStationsLoader"; }

void WeatherStationsLoader::reloadSources()
{
    if (BaseString* path = StoragePaths::resourcePathForName(BaseString::fromLiteral("stations.sql")))
        addDatabaseAtPath(path);
}

void WeatherStationsLoader::sourcesChanged()
{
    if (cache_)
        cache_->flush();
}

BaseString* WeatherStationsLoader::escapedLikeText(const BaseString* text)
{
    auto* escaped = new (0) BaseString();
    for (char c : text->view()) {
        if (c == '\\' || c == '%' || c == '_')
            escaped->appendBytes("\\", 1);
        escaped->appendBytes(&c, 1);
    }
    return escaped;
}

BaseArray* WeatherStationsLoader::loadStationsInArea(double latitude, double longitude, double radiusNM)
{
    std::lock_guard<std::recursive_mutex> guard(lock());
    const double halfHeight = radiusNM / 60.0;
    const double halfWidth = radiusNM / (60.0 * std::cos(latitude * M_PI / 180.0));
    auto* parameters = new (0) BaseArray();
    for (double bound : {longitude - halfWidth, longitude + halfWidth, latitude - halfHeight, latitude + halfHeight})
        parameters->addObject(new (0) BaseNumber(bound));
    auto* candidates = new (0) BaseArray();
    queryAllDatabases("SELECT * FROM waypoints WHERE (waypoint_longitude BETWEEN ? AND ? AND waypoint_latitude "
                      "BETWEEN ? AND ?);",
                      parameters, candidates);
    auto* stations = new (0) BaseArray();
    for (BaseArray::ConstIterator it(candidates); it; it.next()) {
        auto* row = static_cast<BaseDictionary*>(it.object());
        const double distance = GeoUtilities::distanceBetween(latitude, longitude, columnDouble(row, "waypoint_latitude"),
                                                              columnDouble(row, "waypoint_longitude"));
        if (distance < radiusNM * kMetresPerNauticalMile)
            stations->addObject(row);
    }
    return stations;
}

BaseArray* WeatherStationsLoader::searchStations(BaseString* text)
{
    auto* rows = new (0) BaseArray();
    if (!text)
        return rows;
    BaseString* escaped = escapedLikeText(text);
    auto* parameters = new (0) BaseArray();
    parameters->addObject(BaseString::stringWithFormat("%S%%", escaped));
    parameters->addObject(BaseString::stringWithFormat("%%%S%%", escaped));
    queryAllDatabases("SELECT * FROM waypoints WHERE waypoint_id LIKE ? ESCAPE '\\' or waypoint_name LIKE ? ESCAPE "
                      "'\\';",
                      parameters, rows);
    return rows;
}

BaseDictionary* WeatherStationsLoader::stationWithIdentifier(BaseString* stationId)
{
    if (!stationId)
        return nullptr;
    auto* parameters = new (0) BaseArray();
    parameters->addObject(stationId);
    auto* rows = new (0) BaseArray();
    queryAllDatabases("SELECT * FROM waypoints WHERE waypoint_id=? LIMIT 1;", parameters, rows);
    return static_cast<BaseDictionary*>(rows->lastObject());
}
