#include "tools/timezones_db/TimeZonesDatabaseWriter.h"

#include <algorithm>
#include <cstdio>

#include "platform/codec/Base64.h"
#include "platform/foundation/NSData.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/crypto/NSDataMask.h"
#include "qlx/formats/JSONParser.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/sql/SQLWrapper.h"

namespace {

BaseArray* arrayOf(BaseObject* object) { return dynamic_cast<BaseArray*>(object); }

// One ring of [longitude, latitude] pairs; false when malformed.
bool readRing(BaseArray* positions, TimeZoneRing& ring)
{
    if (!positions || positions->count() < 3)
        return false;
    for (uint32_t i = 0; i < positions->count(); ++i) {
        BaseArray* position = arrayOf(positions->objectAtIndex(i));
        auto* x = position && position->count() >= 2 ? dynamic_cast<BaseNumber*>(position->objectAtIndex(0)) : nullptr;
        auto* y = position && position->count() >= 2 ? dynamic_cast<BaseNumber*>(position->objectAtIndex(1)) : nullptr;
        if (!x || !y)
            return false;
        ring.points.push_back(x->doubleValue());
        ring.points.push_back(y->doubleValue());
    }
    return true;
}

// The outer ring of a polygon's coordinates.
bool addPolygon(BaseArray* rings, TimeZoneEntry& zone)
{
    TimeZoneRing ring;
    if (!rings || rings->count() == 0 || !readRing(arrayOf(rings->objectAtIndex(0)), ring))
        return false;
    zone.rings.push_back(std::move(ring));
    return true;
}

bool readFeature(BaseDictionary* feature, TimeZoneEntry& zone)
{
    auto* properties = feature ? dynamic_cast<BaseDictionary*>(feature->objectForCStringKey("properties")) : nullptr;
    auto* geometry = feature ? dynamic_cast<BaseDictionary*>(feature->objectForCStringKey("geometry")) : nullptr;
    BaseString* name = properties ? properties->stringForCStringKey("tzid", nullptr) : nullptr;
    BaseString* type = geometry ? geometry->stringForCStringKey("type", nullptr) : nullptr;
    BaseArray* coordinates = geometry ? arrayOf(geometry->objectForCStringKey("coordinates")) : nullptr;
    if (!name || name->isEmpty() || !type || !coordinates)
        return false;
    zone.name = std::string(name->view());
    if (type->view() == "Polygon")
        return addPolygon(coordinates, zone);
    if (type->view() != "MultiPolygon")
        return false;
    for (uint32_t i = 0; i < coordinates->count(); ++i)
        if (!addPolygon(arrayOf(coordinates->objectAtIndex(i)), zone))
            return false;
    return true;
}

std::string boundaryText(const TimeZoneRing& ring)
{
    Ref<NSData> points = NSData::dataWithBytes(ring.points.data(), ring.points.size() * sizeof(double));
    Ref<NSData> masked = NSDataMask::maskedRepresentation(points.get());
    return Base64::encode(masked->bytes(), masked->length());
}

constexpr int32_t kReadWriteCreate = 0x6;

} // namespace

bool TimeZonesDatabaseWriter::readGeoJSON(const std::string& path, std::vector<TimeZoneEntry>& zones,
                                          std::string& error)
{
    auto* bytes = new (0) BaseBuffer();
    if (!bytes->readFile(BaseString::stringWithCString(path.c_str()))) {
        error = "cannot read " + path;
        return false;
    }
    auto* collection = dynamic_cast<BaseDictionary*>(parseJsonBuffer(bytes));
    BaseArray* features = collection ? arrayOf(collection->objectForCStringKey("features")) : nullptr;
    if (!features) {
        error = path + " is not a GeoJSON FeatureCollection";
        return false;
    }
    for (uint32_t i = 0; i < features->count(); ++i) {
        TimeZoneEntry zone;
        if (!readFeature(dynamic_cast<BaseDictionary*>(features->objectAtIndex(i)), zone)) {
            error = "feature " + std::to_string(i) + " has no tzid or no polygon outline";
            return false;
        }
        zones.push_back(std::move(zone));
    }
    return true;
}

bool TimeZonesDatabaseWriter::write(const std::string& path, const std::vector<TimeZoneEntry>& zones,
                                    std::string& error)
{
    const std::string temporary = path + ".tmp";
    std::remove(temporary.c_str());
    BaseAutoreleasePool pool;
    BaseRef<SQLWrapper> database =
        adoptRef(new SQLWrapper(BaseString::stringWithCString(temporary.c_str()),
                                kReadWriteCreate | SQLWrapper::kOpenAtConstruction | SQLWrapper::kStatementCache, nullptr));
    auto fail = [&](const char* what) {
        error = std::string(what) + " (" + temporary + ")";
        database->close();
        std::remove(temporary.c_str());
        return false;
    };
    if (!database->handle())
        return fail("cannot create the database");
    if (!database->exec("BEGIN;"
                        "CREATE TABLE zones (zone_id INTEGER PRIMARY KEY, name TEXT NOT NULL);"
                        "CREATE TABLE Boundaries (zone_id INTEGER NOT NULL, boundary TEXT NOT NULL,"
                        " minLon REAL NOT NULL, maxLon REAL NOT NULL);"
                        "CREATE INDEX boundaries_lon ON Boundaries (minLon, maxLon);",
                        nullptr))
        return fail("cannot create the tables");
    for (size_t i = 0; i < zones.size(); ++i) {
        BaseAutoreleasePool zonePool;
        const int zoneId = static_cast<int>(i + 1);
        const SQLTypedArgument zone[] = {SQLTypedArgument::int64(zoneId), SQLTypedArgument::cString(zones[i].name.c_str())};
        if (!database->query("INSERT INTO zones (zone_id, name) VALUES (?, ?);", "LT", zone, 2))
            return fail("cannot insert a zone");
        for (const TimeZoneRing& ring : zones[i].rings) {
            double minLon = ring.points[0], maxLon = ring.points[0];
            for (size_t p = 0; p < ring.points.size(); p += 2) {
                minLon = std::min(minLon, ring.points[p]);
                maxLon = std::max(maxLon, ring.points[p]);
            }
            const std::string text = boundaryText(ring);
            const SQLTypedArgument boundary[] = {SQLTypedArgument::int64(zoneId), SQLTypedArgument::cString(text.c_str()),
                                                 SQLTypedArgument::real(minLon), SQLTypedArgument::real(maxLon)};
            if (!database->query("INSERT INTO Boundaries (zone_id, boundary, minLon, maxLon) VALUES (?, ?, ?, ?);",
                                 "LTFF", boundary, 4))
                return fail("cannot insert a boundary");
        }
    }
    if (!database->exec("COMMIT;", nullptr))
        return fail("cannot commit");
    database->close();
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        error = "cannot move the database to " + path;
        return false;
    }
    return true;
}
