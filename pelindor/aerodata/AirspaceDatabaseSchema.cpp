#include "pelindor/aerodata/AirspaceDatabaseSchema.h"

#include <algorithm>
#include <cmath>

#include "pelindor/aerodata/GeoIndexCells.h"
#include "pelindor/aerodata/WaypointDatabaseSchema.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseNull.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/sql/SQLWrapper.h"

namespace {

// Rounded to the nearest whole number (halves away from zero), then divided
// by 10 truncating toward zero.
int tenDegreeCell(double degrees) { return static_cast<int>(std::lround(degrees)) / 10; }

void addText(BaseArray* parameters, const std::string& text)
{
    parameters->addObject(BaseString::stringWithCString(text.c_str()));
}

void addNumber(BaseArray* parameters, double value) { parameters->addObject(new (0) BaseNumber(value)); }

void addInteger(BaseArray* parameters, long long value) { parameters->addObject(new (0) BaseNumber(value)); }

} // namespace

const char* AirspaceDatabaseSchema::zonesTableSQL()
{
    return "CREATE TABLE IF NOT EXISTS zones (id INTEGER PRIMARY KEY, zone_identifier TEXT, zone_name TEXT, "
           "zone_class INTEGER, zone_lower TEXT, zone_upper TEXT, zone_min_alt INTEGER, zone_max_alt INTEGER, "
           "zone_polygon TEXT, zone_min_lon REAL, zone_min_lat REAL, zone_max_lon REAL, zone_max_lat REAL, "
           "label_lat REAL, label_lon REAL, geoindextl INTEGER, zone_country TEXT, custom INTEGER, user_tag TEXT);"
           "CREATE INDEX IF NOT EXISTS zones_min_lat ON zones (zone_min_lat);"
           "CREATE INDEX IF NOT EXISTS zones_user_tag ON zones (user_tag);";
}

const char* AirspaceDatabaseSchema::airspaceDatabaseScript()
{
    static const std::string script =
        std::string("BEGIN;") + zonesTableSQL() + WaypointDatabaseSchema::bakeTableSQL() + "COMMIT;";
    return script.c_str();
}

int AirspaceDatabaseSchema::geoIndexForBox(double minLongitude, double minLatitude, double maxLongitude,
                                           double maxLatitude)
{
    double centreLongitude = (minLongitude + maxLongitude) / 2;
    if (minLongitude > maxLongitude) {
        centreLongitude = (minLongitude + maxLongitude + 360) / 2;
        if (centreLongitude > 180)
            centreLongitude -= 360;
    }
    const double centreLatitude = (minLatitude + maxLatitude) / 2;
    return tenDegreeCell(centreLongitude) + 36 * tenDegreeCell(centreLatitude) + 342;
}

bool AirspaceDatabaseSchema::insertZone(SQLWrapper* database, const ZoneRow& row)
{
    if (!database)
        return false;
    static const char* const sql =
        "INSERT INTO zones (zone_identifier,zone_name,zone_class,zone_lower,zone_upper,label_lon,label_lat,"
        "zone_polygon,zone_min_lon,zone_min_lat,zone_max_lon,zone_max_lat,geoindextl,zone_country,zone_min_alt,"
        "zone_max_alt,custom,user_tag) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);";
    auto* parameters = new (0) BaseArray();
    if (row.identifier.empty())
        parameters->addObject(BaseNull::null());
    else
        addText(parameters, row.identifier);
    addText(parameters, row.name);
    addInteger(parameters, row.zoneClass);
    addText(parameters, row.lower);
    addText(parameters, row.upper);
    const bool hasLabel = row.labelLatitude && row.labelLongitude;
    if (hasLabel) {
        addNumber(parameters, *row.labelLongitude);
        addNumber(parameters, *row.labelLatitude);
    } else {
        parameters->addObject(BaseNull::null());
        parameters->addObject(BaseNull::null());
    }
    addText(parameters, row.polygon);
    for (double value : {row.minLongitude, row.minLatitude, row.maxLongitude, row.maxLatitude})
        addNumber(parameters, value);
    addInteger(parameters, geoIndexForBox(row.minLongitude, row.minLatitude, row.maxLongitude, row.maxLatitude));
    addText(parameters, row.country);
    addInteger(parameters, row.minAltitude);
    addInteger(parameters, row.maxAltitude);
    addInteger(parameters, row.custom);
    addText(parameters, row.userTag);
    return database->execBound(sql, parameters, nullptr);
}

std::string AirspaceDatabaseSchema::boxOverlapCondition(double west, double south, double east, double north,
                                                        BaseArray* parameters)
{
    std::vector<double> values;
    const std::string condition = boxOverlapCondition(west, south, east, north, values);
    for (double value : values)
        addNumber(parameters, value);
    return condition;
}

std::string AirspaceDatabaseSchema::boxOverlapCondition(double west, double south, double east, double north,
                                                        std::vector<double>& values, const char* placeholder)
{
    const std::string p = placeholder;
    std::string condition = "(zone_min_lat<" + p + " AND " + p + "<zone_max_lat AND (";
    values.push_back(std::min(north, 90.0));
    values.push_back(std::max(south, -90.0));
    const std::vector<LongitudeSpan> spans = GeoIndexCells::longitudeSpans(west, east);
    for (std::size_t i = 0; i < spans.size(); ++i) {
        // An ordinary zone box overlaps the span; a split one overlaps it with
        // its part east of the meridian or its part west of it.
        condition += i ? " OR " : "";
        condition += "(zone_min_lon<=zone_max_lon AND zone_min_lon<" + p + " AND " + p +
                     "<zone_max_lon) OR (zone_min_lon>zone_max_lon AND (zone_min_lon<" + p + " OR " + p +
                     "<zone_max_lon))";
        for (int repeat = 0; repeat < 2; ++repeat) {
            values.push_back(spans[i].east);
            values.push_back(spans[i].west);
        }
    }
    return condition + "))";
}
