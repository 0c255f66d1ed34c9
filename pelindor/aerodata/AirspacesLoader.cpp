#include "pelindor/aerodata/AirspacesLoader.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "pelindor/aerodata/AirspaceDatabaseSchema.h"
#include "pelindor/aerodata/AirspacesCache.h"
#include "pelindor/aerodata/BasePolygon.h"
#include "pelindor/aerodata/ZoneDrawingRecords.h"
#include "pelindor/aerodata/ZoneOutlineGeometry.h"
#include "platform/diagnostics/Diagnostics.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/sql/SQLWrapper.h"
#include "qlx/storage/StoragePaths.h"

namespace {

constexpr const char* kAreaColumns =
    "id,zone_name,zone_class,zone_lower,zone_upper,zone_min_alt,zone_max_alt,zone_polygon,zone_min_lon,"
    "zone_max_lon,zone_min_lat,zone_max_lat";

bool boxesOverlap(const BasePolygonBox& a, const BasePolygonBox& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The polygon moved by whole turns of longitude, outlines kept.
BasePolygon* shifted(const BasePolygon* polygon, double dx)
{
    auto* moved = new (0) BasePolygon();
    for (int outline = 0; outline < polygon->outlineCount(); ++outline) {
        moved->startOutline();
        const int start = polygon->outlineStart(outline);
        for (int i = start; i < start + polygon->outlinePointCount(outline); ++i)
            moved->addPoint(polygon->xAt(i) + dx, polygon->yAt(i));
    }
    return moved;
}

// Whether the zone's area meets the polygon, on whichever side of ±180° the
// two are drawn.
bool zoneMeetsPolygon(const BasePolygon* polygon, BaseString* outlineText)
{
    const auto records = ZoneDrawingRecords::fromOutlineText(outlineText);
    if (!records)
        return false;
    const BasePolygon* zone = ZoneOutlineGeometry::densifiedPolygon(*records);
    if (zone->pointCount() == 0)
        return false;
    const BasePolygonBox polygonBox = polygon->boundingBox();
    for (double dx : {0.0, 360.0, -360.0}) {
        BasePolygonBox zoneBox = zone->boundingBox();
        zoneBox.x += dx;
        if (boxesOverlap(zoneBox, polygonBox) &&
            BasePolygon::intersects(polygon, dx == 0 ? zone : shifted(zone, dx)))
            return true;
    }
    return false;
}

} // namespace

AirspacesLoader::AirspacesLoader(AirspacesCache* owner) : owner_(owner) { reloadSources(); }

AirspacesLoader::~AirspacesLoader() { stopObserving(); }

const char* AirspacesLoader::className() const { return "AirspacesLoader"; }

void AirspacesLoader::detach()
{
    stopObserving();
    std::lock_guard<std::recursive_mutex> guard(lock());
    owner_ = nullptr;
}

void AirspacesLoader::reloadSources()
{
    BaseAutoreleasePool pool;
    for (BaseArray::ConstIterator it(StoragePaths::airspaceDatabaseFiles()); it; it.next()) {
        if (auto* path = dynamic_cast<BaseString*>(it.object()))
            addDatabaseAtPath(path);
    }
}

void AirspacesLoader::sourcesChanged()
{
    std::lock_guard<std::recursive_mutex> guard(lock());
    if (owner_) {
        // Source indexes may now name other files.
        owner_->flushPolygonCache();
        static_cast<void>(owner_->flush());
    }
}

void AirspacesLoader::queryEachDatabase(const char* sql, const BaseArray* parameters, BaseArray* rows)
{
    std::lock_guard<std::recursive_mutex> guard(lock());
    for (int index = 0; SQLWrapper* database = databaseAtIndex(index); ++index) {
        auto* found = new (0) BaseArray();
        if (!database->execBound(sql, parameters, found)) {
            Diagnostics::reportFormat(Diagnostics::Level::error, "pelindor.aerodata",
                                      "Airspace database %d cannot be searched", index);
            continue;
        }
        BaseString* source = BaseString::stringWithFormat("%d", index);
        for (BaseArray::ConstIterator it(found); it; it.next())
            static_cast<BaseDictionary*>(it.object())->setObjectForCStringKey(source, "zone_source");
        rows->addObjectsFromArray(found);
    }
}

BaseArray* AirspacesLoader::loadZonesInArea(double longitude, double latitude, double radiusNM)
{
    const double dLat = radiusNM / 60;
    const double dLon = dLat / std::cos(latitude * M_PI / 180);
    auto* parameters = new (0) BaseArray();
    const std::string sql = std::string("SELECT ") + kAreaColumns + " FROM zones WHERE " +
                            AirspaceDatabaseSchema::boxOverlapCondition(longitude - dLon, latitude - dLat,
                                                                        longitude + dLon, latitude + dLat,
                                                                        parameters) +
                            ";";
    auto* rows = new (0) BaseArray();
    queryEachDatabase(sql.c_str(), parameters, rows);
    return rows;
}

BaseArray* AirspacesLoader::zonesIntersectingPolygon(const BasePolygon* polygon, const char* condition)
{
    auto* inside = new (0) BaseArray();
    if (!polygon || polygon->pointCount() == 0)
        return inside;
    const BasePolygonBox box = polygon->boundingBox();
    auto* parameters = new (0) BaseArray();
    std::string sql = "SELECT * FROM zones WHERE (";
    if (condition)
        sql += std::string(condition) + ") AND (";
    sql += AirspaceDatabaseSchema::boxOverlapCondition(box.x, box.y, box.x + box.width, box.y + box.height,
                                                       parameters) +
           ");";
    auto* rows = new (0) BaseArray();
    queryEachDatabase(sql.c_str(), parameters, rows);
    for (BaseArray::ConstIterator it(rows); it; it.next()) {
        BaseAutoreleasePool rowPool;
        auto* row = static_cast<BaseDictionary*>(it.object());
        if (zoneMeetsPolygon(polygon, row->stringForCStringKey("zone_polygon", nullptr)))
            inside->addObject(row);
    }
    return inside;
}

BaseString* AirspacesLoader::zoneNameForIdentifier(BaseString* identifier)
{
    if (!identifier)
        return nullptr;
    auto* parameters = new (0) BaseArray();
    parameters->addObject(identifier);
    std::lock_guard<std::recursive_mutex> guard(lock());
    for (int index = 0; SQLWrapper* database = databaseAtIndex(index); ++index) {
        auto* rows = new (0) BaseArray();
        if (!database->execBound("SELECT zone_identifier,zone_name FROM zones WHERE zone_identifier=? LIMIT 1;",
                                 parameters, rows) ||
            rows->count() == 0)
            continue;
        if (BaseString* name = static_cast<BaseDictionary*>(rows->objectAtIndex(0))->stringForCStringKey("zone_name",
                                                                                                      nullptr))
            return name;
    }
    return nullptr;
}
