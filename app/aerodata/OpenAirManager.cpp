#include "app/aerodata/OpenAirManager.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "app/aerodata/MovingMapWaypoints.h"
#include "app/aerodata/VirtualFileName.h"
#include "app/aerodata/WaypointDatabases.h"
#include "app/aerodata/WaypointRecord.h"
#include "pelindor/aerodata/AirspaceClassFilter.h"
#include "pelindor/aerodata/AirspaceDatabaseSchema.h"
#include "pelindor/aerodata/OpenAirParser.h"
#include "pelindor/aerodata/TNPParser.h"
#include "platform/foundation/DeviceHome.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSStringFromText.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/sql/SQLWrapper.h"
#include "qlx/storage/StoragePaths.h"

namespace {

constexpr char kZoneColumns[] =
    "id,zone_name,zone_class,zone_lower,zone_upper,zone_min_alt,zone_max_alt,zone_polygon,zone_min_lon,"
    "zone_max_lon,zone_min_lat,zone_max_lat";
constexpr char kFileSuffix[] = ".airspaces";

Ref<NSObject> defaultsValue(NSUserDefaults* defaults, const char* key)
{
    return defaults->objectForKey(nsString(key).get());
}

long long defaultsInteger(NSUserDefaults* defaults, const char* key)
{
    auto* number = dynamic_cast<NSNumber*>(defaultsValue(defaults, key).get());
    return number ? number->longLongValue() : 0;
}

Ref<NSArray> textParameters(const std::vector<double>& values)
{
    Ref<NSMutableArray> parameters = NSMutableArray::arrayWithCapacity(values.size());
    for (double value : values) {
        char text[32];
        std::snprintf(text, sizeof text, "%.17g", value);
        parameters->addObject(nsString(text));
    }
    return parameters;
}

Ref<NSArray> copyOf(const NSArray* array)
{
    Ref<NSMutableArray> copy = NSMutableArray::arrayWithCapacity(array ? array->count() : 0);
    copy->addObjectsFromArray(array);
    return copy;
}

std::vector<Ref<NSDictionary>> records(const NSArray* rows)
{
    std::vector<Ref<NSDictionary>> list;
    for (std::size_t i = 0; rows && i < rows->count(); ++i)
        if (auto* row = dynamic_cast<NSDictionary*>(rows->objectAtIndex(i).get()))
            list.emplace_back(row);
    return list;
}

} // namespace

OpenAirManager* OpenAirManager::sharedManager()
{
    static OpenAirManager* shared = [] {
        BaseAutoreleasePool pool;
        BaseString* folder = StoragePaths::airspacesPath();
        auto* manager = new OpenAirManager(
            NSUserDefaults::standardUserDefaults(),
            (folder ? std::string(folder->view()) : std::string()) + "/airspaces.db",
            [] { return WaypointDatabases::sharedDatabases()->userDatabase(); });
        manager->retain();  // lives for the whole run
        return manager;
    }();
    return shared;
}

OpenAirManager::OpenAirManager(Ref<NSUserDefaults> defaults, const std::string& builtInDatabasePath,
                               UserDatabaseProvider userDatabase)
    : defaults_(std::move(defaults))
    , userDatabase_(std::move(userDatabase))
    , cachedZones_(NSMutableArray::arrayWithCapacity(1000))
    , filteredZones_(NSMutableArray::arrayWithCapacity(1000))
{
    if (!defaultsValue(defaults_.get(), "zonesFilteredMask")) {
        fileredMask_ = AirspaceClassFilter::kDefaultMask;
        filteredAltitude_ = static_cast<int>(defaultsInteger(defaults_.get(), "zonesAlt"));
        defaults_->setObject(NSNumber::numberWithLongLong(fileredMask_), nsString("zonesFilteredMask"));
        defaults_->setObject(NSNumber::numberWithLongLong(filteredAltitude_), nsString("zonesAlt"));
        static_cast<void>(defaults_->synchronize());
    } else {
        fileredMask_ = static_cast<uint32_t>(defaultsInteger(defaults_.get(), "zonesFilteredMask"));
        filteredAltitude_ = static_cast<int>(defaultsInteger(defaults_.get(), "zonesAlt"));
    }
    // The installed copy, never the bundle's resource; read-only.
    if (defaultsInteger(defaults_.get(), "activeDB") != 1)
        builtIn_ = SQLWrapperObjC::createSQLWrapperForDabaseAtPath(nsString(builtInDatabasePath));
}

void OpenAirManager::setFilterAltitude(int altitude, uint32_t zonesMask)
{
    std::lock_guard<std::recursive_mutex> guard(zonesLock_);
    filteredAltitude_ = altitude;
    fileredMask_ = zonesMask;
}

int OpenAirManager::filteredAltitude() const
{
    std::lock_guard<std::recursive_mutex> guard(zonesLock_);
    return filteredAltitude_;
}

uint32_t OpenAirManager::fileredMask() const
{
    std::lock_guard<std::recursive_mutex> guard(zonesLock_);
    return fileredMask_;
}

void OpenAirManager::setAutoAltitude(int feet)
{
    std::lock_guard<std::recursive_mutex> guard(zonesLock_);
    autoAltitude_ = feet;
}

std::vector<std::pair<int, Ref<SQLWrapperObjC>>> OpenAirManager::dataSources()
{
    std::vector<std::pair<int, Ref<SQLWrapperObjC>>> sources;
    if (builtIn_)
        sources.emplace_back(0, builtIn_);
    if (Ref<SQLWrapperObjC> user = userDatabase_ ? userDatabase_() : Ref<SQLWrapperObjC>())
        sources.emplace_back(1, user);
    return sources;
}

void OpenAirManager::updateZonesCacheForLon(double longitude, double latitude)
{
    {
        std::lock_guard<std::recursive_mutex> guard(zonesLock_);
        cachedZones_ = NSMutableArray::arrayWithCapacity(1000);
        filteredZones_ = NSMutableArray::arrayWithCapacity(1000);
        const double dLon = kAreaHalfSide / std::cos(latitude * M_PI / 180);
        std::vector<double> values;
        const std::string sql = std::string("SELECT ") + kZoneColumns + " FROM zones WHERE " +
                                AirspaceDatabaseSchema::boxOverlapCondition(
                                    longitude - dLon, latitude - kAreaHalfSide, longitude + dLon,
                                    latitude + kAreaHalfSide, values, "CAST(? AS REAL)") +
                                ";";
        const Ref<NSString> query = nsString(sql);
        const Ref<NSArray> parameters = textParameters(values);
        for (const auto& [source, database] : dataSources()) {
            Ref<NSMutableArray> rows = NSMutableArray::arrayWithCapacity(100);
            if (!database->executeQuery(query.get(), rows.get(), parameters.get()))
                continue;
            for (const Ref<NSDictionary>& row : records(rows.get())) {
                Ref<NSMutableDictionary> zone = NSMutableDictionary::dictionaryWithDictionary(row.get());
                WaypointRecord::setText(zone.get(), "zone_source", std::to_string(source));
                cachedZones_->addObject(zone);
            }
        }
    }
    Ref<OpenAirManager> self(this);
    NSRunLoop::performOnMainThread([self] { self->updateFilteredZones(); }, true);
}

void OpenAirManager::updateFilteredZones()
{
    bool changed = false;
    Ref<NSArray> shown;
    {
        std::lock_guard<std::recursive_mutex> guard(zonesLock_);
        const Ref<NSArray> previous = copyOf(filteredZones_.get());
        Ref<NSMutableArray> passing = NSMutableArray::arrayWithCapacity(1000);
        // Unlike the area cache, this list keeps glider prohibited zones.
        const AirspaceAltitudeWindow window =
            AirspaceClassFilter::window(fileredMask_, filteredAltitude_, autoAltitude_, false);
        for (const Ref<NSDictionary>& zone : records(cachedZones_.get())) {
            if (AirspaceClassFilter::passes(WaypointRecord::integer(zone.get(), "zone_class"),
                                            WaypointRecord::integer(zone.get(), "zone_min_alt"),
                                            WaypointRecord::integer(zone.get(), "zone_max_alt"), fileredMask_, window))
                passing->addObject(zone);
        }
        filteredZones_ = passing;
        changed = !previous->isEqual(passing.get());
        shown = passing;
    }
    if (changed)
        MovingMapWaypoints::shared()->reloadWaypoints(shown);
}

Ref<NSArray> OpenAirManager::cachedZones()
{
    std::lock_guard<std::recursive_mutex> guard(zonesLock_);
    return copyOf(cachedZones_.get());
}

Ref<NSArray> OpenAirManager::filteredZones()
{
    std::lock_guard<std::recursive_mutex> guard(zonesLock_);
    return copyOf(filteredZones_.get());
}

Ref<NSArray> OpenAirManager::availableVirtualFiles()
{
    Ref<NSMutableArray> files = NSMutableArray::arrayWithCapacity(10);
    Ref<SQLWrapperObjC> user = userDatabase_ ? userDatabase_() : Ref<SQLWrapperObjC>();
    if (!user)
        return files;
    std::lock_guard<std::recursive_mutex> guard(zonesLock_);
    Ref<NSMutableArray> rows = NSMutableArray::arrayWithCapacity(10);
    if (!user->executeQuery(
            nsString("SELECT user_tag, COUNT(*) AS zone_count FROM zones WHERE custom=1 GROUP BY user_tag ORDER BY user_tag;")
                .get(),
            rows.get(), NSMutableArray::arrayWithCapacity(0).get()))
        return files;
    for (const Ref<NSDictionary>& row : records(rows.get())) {
        const std::string tag = WaypointRecord::text(row.get(), "user_tag");
        const long long count = WaypointRecord::integer(row.get(), "zone_count");
        Ref<NSMutableDictionary> file = NSMutableDictionary::dictionaryWithCapacity(3);
        WaypointRecord::setText(file.get(), "file_name", tag);
        WaypointRecord::setText(file.get(), "file_id", VirtualFileName::escaped(tag) + kFileSuffix);
        WaypointRecord::setText(file.get(), "file_description",
                                std::to_string(count) + (count < 2 ? " airspace" : " airspaces"));
        files->addObject(file);
    }
    return files;
}

Ref<NSData> OpenAirManager::virtualItemForID(const NSString*) const { return Ref<NSData>(); }

bool OpenAirManager::importItem(const NSData* item, const NSString* withID, Ref<NSString>* resultLog)
{
    const auto fail = [resultLog](const std::string& message) {
        if (resultLog)
            *resultLog = message.empty() ? Ref<NSString>() : nsString(message);
        return false;
    };
    if (!item || !withID)
        return fail("Invalid file.");
    const std::string tag = VirtualFileName::baseName(withID->text());
    const std::string path = DeviceHome::temporaryPath() + "/" + kImportFileName;
    if (!item->writeToFile(path, 0600, nullptr))
        return fail("Unable to save file.");
    Ref<SQLWrapperObjC> user = userDatabase_ ? userDatabase_() : Ref<SQLWrapperObjC>();
    if (!user)
        return fail("No user database.");

    std::unique_lock<std::recursive_mutex> guard(zonesLock_);
    std::unique_ptr<OpenAirParser> parser;
    if (withID->hasSuffix("air"))
        parser = std::make_unique<TNPParser>();
    else if (withID->hasSuffix("txt"))
        parser = std::make_unique<OpenAirParser>();
    else
        return fail("Unable to determine file format");
    BaseAutoreleasePool pool;
    BaseRef<SQLWrapper> database =
        adoptRef(new SQLWrapper(BaseString::stringWithCString(user->dbPath()->UTF8String()),
                                0x2 | SQLWrapper::kOpenAtConstruction, nullptr));
    const bool imported = parser->parseFile(path, database.get(), tag);
    guard.unlock();
    if (!imported)
        return fail(parser->failureReason());
    MovingMapWaypoints::shared()->findNearbyZones();
    return true;
}

bool OpenAirManager::deleteVirtualItemWithID(const NSString* fileID)
{
    Ref<SQLWrapperObjC> user = userDatabase_ ? userDatabase_() : Ref<SQLWrapperObjC>();
    if (!fileID || !user)
        return false;
    Ref<NSMutableArray> parameters = NSMutableArray::arrayWithCapacity(1);
    parameters->addObject(nsString(VirtualFileName::baseName(VirtualFileName::unescaped(fileID->text()))));
    const bool deleted = user->executeQuery(nsString("DELETE FROM zones WHERE user_tag=?;").get(), nullptr, parameters.get());
    if (deleted)
        MovingMapWaypoints::shared()->findNearbyZones();
    return deleted;
}
