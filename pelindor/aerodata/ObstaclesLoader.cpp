#include "pelindor/aerodata/ObstaclesLoader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "pelindor/aerodata/GeoUtilities.h"
#include "pelindor/aerodata/MaskedBlob.h"
#include "pelindor/aerodata/MortonCoord.h"
#include "pelindor/aerodata/ObstaclesCache.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDate.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/crypto/Base64.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/sql/SQLFunctionArguments.h"
#include "qlx/sql/SQLWrapper.h"
#include "qlx/storage/StoragePaths.h"

namespace {

BaseString kAircraftAltitudeKey("aircraftAltKey"_lit);
BaseString kMaximumAltitudeDeltaKey("obstaclesAircraftMaxAltDelta"_lit);
BaseString kMortonColumn("morton"_lit);

constexpr double kFeetPerMetre = 3.2808399;
constexpr double kMetresPerNauticalMile = 1852.0;
constexpr uint32_t kPointSize = 20;
constexpr int kTypeLitOffset = 100;
// Row columns: type, elevation, height, geometry, id.
constexpr uint32_t kRowColumns = 5;

// distance(morton, longitude, latitude): metres from the position a Morton
// code stands for to the given one.
double distanceFunction(const SQLFunctionArguments& arguments)
{
    double latitude = 0, longitude = 0;
    MortonCoord::decodeMorton(arguments.integerAt(0), &latitude, &longitude);
    return GeoUtilities::distanceBetween(latitude, longitude, arguments.realAt(2), arguments.realAt(1));
}

double readLittleEndianDouble(const unsigned char* bytes)
{
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | bytes[i];
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

float readLittleEndianFloat(const unsigned char* bytes)
{
    uint32_t bits = 0;
    for (int i = 3; i >= 0; --i)
        bits = (bits << 8) | bytes[i];
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

double numberOf(BaseObject* value) { return BaseObject::hasClassName(value, "BaseNumber") ? static_cast<BaseNumber*>(value)->doubleValue() : 0.0; }

}  // namespace

ObstaclesLoader::ObstaclesLoader(ObstaclesCache* owner, BaseUserDefaults* store)
    : owner_(owner), store_(store ? store : BaseUserDefaults::standardUserDefaults(1))
{
    retain(store_);
    store_->addObserver(this, &kAircraftAltitudeKey);
    store_->addObserver(this, &kMaximumAltitudeDeltaKey);
    observing_ = true;
    maximumAltitudeDelta_ = store_->doubleForKey(&kMaximumAltitudeDeltaKey);
    reloadSources();
}

ObstaclesLoader::~ObstaclesLoader()
{
    stopObservingSettings();
    stopObserving();
    release(store_);
}

const char* ObstaclesLoader::className() const { return "ObstaclesLoader"; }

void ObstaclesLoader::stopObservingSettings()
{
    if (!observing_)
        return;
    observing_ = false;
    store_->removeObserver(this, &kAircraftAltitudeKey);
    store_->removeObserver(this, &kMaximumAltitudeDeltaKey);
}

void ObstaclesLoader::didChangeValueForKey(BaseString* key, BaseObject*, int, BaseObject*)
{
    if (BaseObject::areEqual(key, &kAircraftAltitudeKey))
        aircraftAltitude_ = store_->doubleForKey(&kAircraftAltitudeKey);
    else if (BaseObject::areEqual(key, &kMaximumAltitudeDeltaKey))
        maximumAltitudeDelta_ = store_->doubleForKey(&kMaximumAltitudeDeltaKey);
}

double ObstaclesLoader::altitudeMargin() const { return std::max(maximumAltitudeDelta_.load(), kMinimumAltitudeMargin); }

void ObstaclesLoader::reloadSources()
{
    BaseAutoreleasePool pool;
    BaseArray* files = StoragePaths::obstacleDatabaseFiles();
    for (uint32_t i = 0; files && i < files->count(); ++i)
        addDatabaseAtPath(static_cast<BaseString*>(files->objectAtIndex(i)));
    std::lock_guard<std::recursive_mutex> guard(lock());
    // A database that refuses the function fails its searches, which skip it.
    for (int i = 0; SQLWrapper* database = databaseAtIndex(i); ++i)
        (void)database->defineFunction("distance", 3, distanceFunction);
}

void ObstaclesLoader::sourcesChanged()
{
    if (owner_)
        owner_->flush();
}

BaseDate* ObstaclesLoader::databaseDate()
{
    // The loader thread may be querying the same connection: it is used under
    // the lock.
    std::lock_guard<std::recursive_mutex> guard(lock());
    SQLWrapper* database = databaseAtIndex(0);
    double timestamp = 0;
    SQLTypedArgument output[] = {SQLTypedArgument::into(&timestamp)};
    if (!database || !database->query("SELECT timestamp FROM bake", ":F", output, 1))
        return nullptr;
    return autorelease(new BaseDate(timestamp));
}

int ObstaclesLoader::levelForScale(double mapScale, int minimumLevel, int maximumLevel)
{
    const int level = 7 - static_cast<int>(std::floor(std::log(mapScale) / std::log(2.0) + 0.5));
    return std::min(std::max(level, minimumLevel), maximumLevel);
}

BaseArray* ObstaclesLoader::queryObstacles(double latitude, double longitude, double radiusNM, double mapScale)
{
    auto* rows = new (0) BaseArray();
    const double radius = radiusNM * kMetresPerNauticalMile;
    if (!(radius <= kMaximumSearchRadius) || !(mapScale > 0))
        return rows;
    std::lock_guard<std::recursive_mutex> guard(lock());
    BaseAutoreleasePool pool;
    const std::vector<int64_t> ranges =
        MortonCoord::getMortonRangesForArea(longitude, latitude, radius / GeoUtilities::kEarthRadius, 2.0);
    BaseString* condition = MortonCoord::rangesToSQL(ranges, &kMortonColumn);
    for (int i = 0; SQLWrapper* database = databaseAtIndex(i); ++i) {
        int32_t minimumLevel = 0, maximumLevel = 0;
        SQLTypedArgument levels[] = {SQLTypedArgument::into(&minimumLevel), SQLTypedArgument::into(&maximumLevel)};
        if (!database->query("SELECT minlevel, maxlevel FROM bake", ":II", levels, 2))
            continue;
        const int level = levelForScale(mapScale, minimumLevel, maximumLevel);
        // The table name and the ranges are the loader's own numbers; the
        // position and radius are bound.
        char table[32];
        std::snprintf(table, sizeof table, "morton%c%d", level < 0 ? 'M' : '_', std::abs(level));
        BaseString* sql = BaseString::stringWithFormat(
            "SELECT type, elevation, height, geometry, id FROM obstacles INNER JOIN %s ON obstacle_id=id "
            "WHERE (%S) AND distance(morton, ?, ?) < ? GROUP BY obstacle_id;",
            table, condition);
        auto* found = new (0) BaseArray();
        SQLTypedArgument arguments[] = {SQLTypedArgument::real(longitude), SQLTypedArgument::real(latitude),
                                        SQLTypedArgument::real(radius), SQLTypedArgument::objectValue(found)};
        if (database->query(sql->cString(), "FFF:[[a*]*]", arguments, 4))
            rows->addObjectsFromArray(found);
    }
    return rows;
}

void ObstaclesLoader::readGeometry(const BaseBuffer* geometry, BaseArray* poly, BaseDictionary* obstacle)
{
    BaseAutoreleasePool pool;
    double minLatitude = 1000, maxLatitude = -1000, minLongitude = 1000, maxLongitude = -1000;
    const BaseBuffer* unmasked = dataFromMaskedBuffer(geometry);
    const BaseBuffer* points = unmasked ? unmasked : geometry;
    const uint32_t count = points ? points->length() / kPointSize : 0;
    for (uint32_t i = 0; i < count; ++i) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(points->bytes()) + i * kPointSize;
        const double latitude = readLittleEndianDouble(bytes);
        const double longitude = readLittleEndianDouble(bytes + 8);
        const float elevation = readLittleEndianFloat(bytes + 16);
        auto* point = new BaseDictionary();
        point->setDoubleForCStringKey(latitude, "lat", 1);
        point->setDoubleForCStringKey(longitude, "lon", 1);
        point->setDoubleForCStringKey(elevation, "msl", 1);
        poly->addObject(point);
        release(point);
        minLatitude = std::min(minLatitude, latitude);
        maxLatitude = std::max(maxLatitude, latitude);
        minLongitude = std::min(minLongitude, longitude);
        maxLongitude = std::max(maxLongitude, longitude);
    }
    obstacle->setDoubleForCStringKey(minLatitude, "min_lat", 1);
    obstacle->setDoubleForCStringKey(maxLatitude, "max_lat", 1);
    obstacle->setDoubleForCStringKey(minLongitude, "min_lon", 1);
    obstacle->setDoubleForCStringKey(maxLongitude, "max_lon", 1);
}

BaseDictionary* ObstaclesLoader::obstacleForRow(BaseArray* row)
{
    if (!row || row->count() < kRowColumns)
        return nullptr;
    auto* obstacle = new (0) BaseDictionary();
    const int type = row->intAtIndex(0, 0);
    if (type >= kTypeLitOffset) {
        obstacle->setIntForCStringKey(type - kTypeLitOffset, "type", 1);
        auto* lit = new BaseNumber(true);
        obstacle->setObjectForCStringKey(lit, "has_light");
        BaseObject::release(lit);
    } else {
        obstacle->setIntForCStringKey(type, "type", 1);
    }
    obstacle->setDoubleForCStringKey(numberOf(row->objectAtIndex(1)), "msl", 1);
    obstacle->setDoubleForCStringKey(numberOf(row->objectAtIndex(2)), "ground", 1);
    auto* poly = new BaseArray();
    BaseObject* geometry = row->objectAtIndex(3);
    readGeometry(BaseObject::hasClassName(geometry, "BaseBuffer") ? static_cast<BaseBuffer*>(geometry) : nullptr, poly,
                 obstacle);
    obstacle->setObjectForCStringKey(poly, "poly");
    release(poly);
    obstacle->setObjectForCStringKey(row->objectAtIndex(4), "id");
    return obstacle;
}

BaseArray* ObstaclesLoader::decrypt(BaseArray* rows) const
{
    auto* obstacles = new (0) BaseArray();
    const double altitude = aircraftAltitude_.load();
    const double margin = altitudeMargin();
    for (uint32_t i = 0; rows && i < rows->count(); ++i) {
        auto* row = dynamic_cast<BaseArray*>(rows->objectAtIndex(i));
        if (!row || row->count() < kRowColumns)
            continue;
        // An obstacle whose top lies more than the margin below the aircraft is left out.
        if (!(margin > altitude - numberOf(row->objectAtIndex(1)) * kFeetPerMetre))
            continue;
        if (BaseDictionary* obstacle = obstacleForRow(row))
            obstacles->addObject(obstacle);
    }
    obstacles->sortUsingComparator([](BaseObject* a, BaseObject* b) {
        auto* first = static_cast<BaseDictionary*>(a);
        auto* second = static_cast<BaseDictionary*>(b);
        const uint32_t firstPoints = static_cast<BaseArray*>(first->objectForCStringKey("poly"))->count();
        const uint32_t secondPoints = static_cast<BaseArray*>(second->objectForCStringKey("poly"))->count();
        if (firstPoints != secondPoints)
            return firstPoints > secondPoints ? -1 : 1;
        const long long firstId = first->longLongForCStringKey("id", 0), secondId = second->longLongForCStringKey("id", 0);
        return firstId < secondId ? -1 : firstId > secondId ? 1 : 0;
    });
    return obstacles;
}

void ObstaclesLoader::expandInfo(BaseDictionary* obstacle)
{
    if (!obstacle)
        return;
    auto* info = dynamic_cast<BaseString*>(obstacle->objectForCStringKey("info"));
    if (!info)
        return;
    BaseAutoreleasePool pool;
    retain(info);
    obstacle->removeObjectForCStringKey("info");
    BaseBuffer* unmasked = dataFromMaskedBuffer(base64DecodeString(info));
    release(info);
    BaseObject* details = unmasked ? BaseObject::objectWithBuffer(unmasked, nullptr) : nullptr;
    if (auto* entries = dynamic_cast<BaseDictionary*>(details))
        obstacle->addEntriesFromDictionary(entries);
}
