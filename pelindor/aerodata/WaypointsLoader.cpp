#include "pelindor/aerodata/WaypointsLoader.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "pelindor/aerodata/BasePolygon.h"
#include "pelindor/aerodata/GeoIndexCells.h"
#include "pelindor/aerodata/GeoUtilities.h"
#include "pelindor/aerodata/WaypointPrecedence.h"
#include "pelindor/aerodata/WaypointTypes.h"
#include "pelindor/aerodata/WaypointsCache.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/sql/SQLLikePattern.h"
#include "qlx/storage/StoragePaths.h"

namespace {

constexpr double kFeetPerMetre = 3.2808399;
constexpr double kMetresPerNauticalMile = 1852;

std::vector<WaypointPrecedence::Row> precedenceRows(const BaseArray* rows)
{
    std::vector<WaypointPrecedence::Row> list;
    for (BaseArray::ConstIterator it(rows); it; it.next()) {
        auto* row = static_cast<BaseDictionary*>(it.object());
        BaseString* identifier = row->stringForCStringKey("waypoint_id", nullptr);
        list.push_back({identifier ? std::string(identifier->view()) : std::string(),
                        row->intForCStringKey("custom", 0) == 1});
    }
    return list;
}

// A "(?,?,…)" list of the cells, whose numbers go into `parameters`.
std::string cellPlaceholders(const std::vector<int>& cells, BaseArray* parameters)
{
    std::string list = "(";
    for (std::size_t i = 0; i < cells.size(); ++i) {
        list += i ? ",?" : "?";
        parameters->addObject(new (0) BaseNumber(static_cast<long long>(cells[i])));
    }
    return list + ")";
}

void rewriteRow(BaseDictionary* row, int type, double latitude, double longitude, double distance)
{
    row->setIntForCStringKey(type, "waypoint_type", 0);
    row->setIntForCStringKey(row->intForCStringKey("weight", 0), "weight", 0);
    row->setObjectForCStringKey(BaseString::stringWithFormat("%f", latitude), "waypoint_latitude");
    row->setObjectForCStringKey(BaseString::stringWithFormat("%f", longitude), "waypoint_longitude");
    row->setDoubleForCStringKey(distance, "current_distance", 1);
    if (type == WaypointTypeAerodrome)
        row->setIntForCStringKey(row->intForCStringKey("main_runway_orientation", 0), "runwayAngle", 0);
}

} // namespace

WaypointsLoader::WaypointsLoader(WaypointsCache* owner) : owner_(owner) { reloadSources(); }

WaypointsLoader::~WaypointsLoader() { stopObserving(); }

const char* WaypointsLoader::className() const { return "WaypointsLoader"; }

void WaypointsLoader::reloadSources()
{
    BaseAutoreleasePool pool;
    for (BaseArray::ConstIterator it(StoragePaths::waypointDatabaseFiles()); it; it.next())
        addDatabaseAtPath(static_cast<BaseString*>(it.object()));
}

void WaypointsLoader::sourcesChanged()
{
    if (owner_)
        static_cast<void>(owner_->flush());
}

void WaypointsLoader::loadWaypointsInArea(double latitude, double longitude, double radiusNM, int mask,
                                          BaseArray* rows)
{
    const double dLat = radiusNM / 60;
    const double dLon = radiusNM / (60 * std::cos(latitude * M_PI / 180));
    auto* parameters = new (0) BaseArray();
    const std::string sql =
        "SELECT * FROM waypoints WHERE geoindex IN " +
        cellPlaceholders(GeoIndexCells::cellsForBox(longitude - dLon, longitude + dLon, latitude - dLat,
                                                    latitude + dLat),
                         parameters) +
        ";";
    std::lock_guard<std::recursive_mutex> guard(lock());
    auto* found = new (0) BaseArray();
    queryAllDatabases(sql.c_str(), parameters, found);
    addElevationInMeters(found);

    const std::vector<bool> keep = WaypointPrecedence::rowsToKeep(precedenceRows(found));
    auto* kept = new (0) BaseArray();
    const double radiusMetres = radiusNM * kMetresPerNauticalMile;
    for (uint32_t i = 0; i < found->count(); ++i) {
        BaseAutoreleasePool rowPool;
        auto* row = static_cast<BaseDictionary*>(found->objectAtIndex(i));
        const int type = row->intForCStringKey("waypoint_type", 0);
        if (!keep[i] || static_cast<unsigned>(type) >= 32 || !(static_cast<unsigned>(mask) >> type & 1u))
            continue;
        const double rowLatitude = row->doubleForCStringKey("waypoint_latitude", 0);
        const double rowLongitude = row->doubleForCStringKey("waypoint_longitude", 0);
        const double distance = GeoUtilities::distanceBetween(latitude, longitude, rowLatitude, rowLongitude);
        if (distance >= radiusMetres)
            continue;
        rewriteRow(row, type, rowLatitude, rowLongitude, distance);
        kept->addObject(row);
    }
    kept->sortUsingFunction(compareRecordsByCurrentDistance, nullptr, 0);
    rows->addObjectsFromArray(kept);
}

void WaypointsLoader::addElevationInMeters(BaseArray* rows)
{
    for (BaseArray::ConstIterator it(rows); it; it.next()) {
        auto* row = static_cast<BaseDictionary*>(it.object());
        if (row->objectForCStringKey("waypoint_elevation_meters") || !row->objectForCStringKey("waypoint_elevation"))
            continue;
        row->setDoubleForCStringKey(row->doubleForCStringKey("waypoint_elevation", 0) / kFeetPerMetre,
                                    "waypoint_elevation_meters", 1);
    }
}

BaseArray* WaypointsLoader::runwaysForWaypoint(BaseString* identifier)
{
    if (!identifier)
        return new (0) BaseArray();
    auto* parameters = new (0) BaseArray();
    parameters->addObject(identifier);
    auto* found = new (0) BaseArray();
    queryAllDatabases("SELECT * FROM runways WHERE waypoint_id=?;", parameters, found);
    auto* runways = new (0) BaseArray();
    for (BaseArray::ConstIterator it(found); it; it.next()) {
        auto* runway = static_cast<BaseDictionary*>(it.object())->copy(1);
        BaseString* blob = runway->stringForCStringKey("data", nullptr);
        // An undecodable blob leaves the row's own columns.
        if (auto* content = blob ? dynamic_cast<BaseDictionary*>(decodeWaypointDataBlob(blob)) : nullptr) {
            runway->removeObjectForCStringKey("data");
            runway->addEntriesFromDictionary(content);
        }
        runways->addObject(runway);
        release(runway);
    }
    return runways;
}

BaseDictionary* WaypointsLoader::preferredRow(BaseArray* rows)
{
    const int index = WaypointPrecedence::preferredRow(precedenceRows(rows));
    return index < 0 ? nullptr : static_cast<BaseDictionary*>(rows->objectAtIndex(static_cast<uint32_t>(index)));
}

BaseDictionary* WaypointsLoader::findWaypointWithIdent(BaseString* identifier, BaseArray* columns)
{
    if (!identifier)
        return nullptr;
    // Column names go into the text: only identifiers pass.
    std::string list;
    for (BaseArray::ConstIterator it(columns); it; it.next()) {
        auto* column = dynamic_cast<BaseString*>(it.object());
        if (!column || !column->isIdentifier())
            return nullptr;
        list += (list.empty() ? "" : ",") + std::string(column->view());
    }
    if (list.empty())
        list = "*";
    // custom is read too, so that the user row can be told apart.
    if (list != "*")
        list += ",custom";
    auto* parameters = new (0) BaseArray();
    const std::string_view text = identifier->view();
    std::string sql = "SELECT " + list + " FROM waypoints WHERE ";
    if (!text.empty() && text.back() == '-') {
        sql += "waypoint_id LIKE ? ESCAPE '\\' LIMIT 1;";
        parameters->addObject(BaseString::stringWithCString(SQLLikePattern::prefix(text).c_str()));
    } else {
        sql += "waypoint_id=? LIMIT 1;";
        parameters->addObject(identifier);
    }
    std::lock_guard<std::recursive_mutex> guard(lock());
    auto* rows = new (0) BaseArray();
    queryAllDatabases(sql.c_str(), parameters, rows);
    addElevationInMeters(rows);
    return preferredRow(rows);
}

BaseDictionary* WaypointsLoader::waypointsWithIdentifier(BaseString* identifier)
{
    auto* parameters = new (0) BaseArray();
    parameters->addObject(identifier);
    std::lock_guard<std::recursive_mutex> guard(lock());
    auto* rows = new (0) BaseArray();
    queryAllDatabases("SELECT * FROM waypoints WHERE waypoint_id=?;", parameters, rows);
    addElevationInMeters(rows);
    return preferredRow(rows);
}

BaseArray* WaypointsLoader::waypointsInsidePolygon(BasePolygon* polygon, const char* condition)
{
    const BasePolygonBox box = polygon->boundingBox();
    const double lonMin = std::max(box.x, -180.0), latMin = std::max(box.y, -90.0);
    const double lonMax = std::min(box.x + box.width, 180.0), latMax = std::min(box.y + box.height, 90.0);
    std::string sql = "SELECT * FROM waypoints WHERE (";
    if (condition)
        sql += std::string(condition) + " AND ";
    sql += "waypoint_longitude BETWEEN ? AND ? AND waypoint_latitude BETWEEN ? AND ?);";
    auto* parameters = new (0) BaseArray();
    for (double value : {lonMin, lonMax, latMin, latMax})
        parameters->addObject(new (0) BaseNumber(value));
    std::lock_guard<std::recursive_mutex> guard(lock());
    auto* rows = new (0) BaseArray();
    queryAllDatabases(sql.c_str(), parameters, rows);
    addElevationInMeters(rows);
    auto* inside = new (0) BaseArray();
    for (BaseArray::ConstIterator it(rows); it; it.next()) {
        auto* row = static_cast<BaseDictionary*>(it.object());
        if (polygon->containsPoint(row->doubleForCStringKey("waypoint_longitude", 0),
                                   row->doubleForCStringKey("waypoint_latitude", 0)))
            inside->addObject(row);
    }
    return inside;
}
