/*
 * Answers waypoint, airport, runway and frequency lookups from a built-in database and an editable
 * user database, and maintains the user one. loadDatabase fills dataSources_ with the built-in
 * file at index 0 and the user file at index 1. executeQuery runs the same SQL on both in that
 * order, and shared helpers then let user rows win over built-in ones. Writes and restores to the
 * user file end in userDatabaseDidChange, which drops cached results. Where locks nest, dbLock_ is
 * taken before detailLock_, and sourcesLock_ comes last.
 */
#include "app/aerodata/WaypointDatabases.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <set>

#include "app/aerodata/ActiveCountriesController.h"
#include "app/aerodata/AircraftPosition.h"
#include "app/aerodata/PlatformWaypointsCache.h"
#include "app/aerodata/WaypointRecord.h"
#include "app/common/RunwayFilter.h"
#include "app/store/AddonsInstaller.h"
#include "pelindor/aerodata/GeoIndexCells.h"
#include "pelindor/aerodata/GeoUtilities.h"
#include "pelindor/aerodata/WaypointDatabaseRestore.h"
#include "pelindor/aerodata/WaypointPrecedence.h"
#include "pelindor/aerodata/WaypointTypes.h"
#include "platform/foundation/DamagedFiles.h"
#include "platform/foundation/DeviceHome.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/foundation/NSUserDefaults.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/sql/SQLLikePattern.h"
#include "qlx/storage/StoragePaths.h"

namespace {

// Starting value for the nearest-row searches, in metres. A row at this distance or farther cannot
// become the best, and findWaypointClosestFromWaypoint hands this value back when it finds
// nothing.
constexpr double kNoDistance = 10000000;
constexpr double kMetresPerNauticalMile = 1852;

// The cast is unchecked, so the array may hold only mutable dictionaries. The pointer is borrowed:
// it must not outlive the array's hold on the row.
NSMutableDictionary* rowAt(const NSArray* rows, std::size_t index)
{
    return static_cast<NSMutableDictionary*>(rows->objectAtIndex(index).get());
}

// Takes longitude first, while GeoUtilities takes latitude first, so the two are swapped here. The
// result is in metres, as the division by kMetresPerNauticalMile in addRowsInBox shows.
double distanceTo(const NSDictionary* row, double longitude, double latitude)
{
    return GeoUtilities::distanceBetween(latitude, longitude, WaypointRecord::number(row, "waypoint_latitude"),
                                         WaypointRecord::number(row, "waypoint_longitude"));
}

// A copy with the type an integer and the coordinates doubles.
Ref<NSMutableDictionary> normalised(const NSDictionary* row)
{
    // Writing into a copy leaves the queried row untouched, so a caller can add keys such as
    // current_distance without changing the result list.
    Ref<NSMutableDictionary> record = NSMutableDictionary::dictionaryWithDictionary(row);
    WaypointRecord::setInteger(record.get(), "waypoint_type", WaypointRecord::integer(row, "waypoint_type"));
    WaypointRecord::setDouble(record.get(), "waypoint_latitude", WaypointRecord::number(row, "waypoint_latitude"));
    WaypointRecord::setDouble(record.get(), "waypoint_longitude", WaypointRecord::number(row, "waypoint_longitude"));
    return record;
}

// Nearest first. Entries need a current_distance before they come here; addRowsInBox and
// findWaypointWithIdent set it on what they add.
void sortByDistance(NSMutableArray* list)
{
    list->sortUsingComparator([](const NSObject* a, const NSObject* b) {
        return WaypointRecord::number(static_cast<const NSDictionary*>(a), "current_distance") <
               WaypointRecord::number(static_cast<const NSDictionary*>(b), "current_distance");
    });
}

void sortByIdentifier(NSMutableArray* list)
{
    list->sortUsingComparator([](const NSObject* a, const NSObject* b) {
        return WaypointRecord::text(static_cast<const NSDictionary*>(a), "waypoint_id") <
               WaypointRecord::text(static_cast<const NSDictionary*>(b), "waypoint_id");
    });
}

std::string upperCased(std::string text)
{
    // The cast to unsigned char is required: std::toupper has undefined behaviour for negative
    // values, which a plain char can hold for bytes outside ASCII.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Builds the bracketed list for an SQL IN clause: a count of 3 gives "(?,?,?)" and 0 gives "()".
// The caller must add exactly as many parameters, at the matching place in its list.
std::string placeholders(std::size_t count)
{
    std::string list = "(";
    for (std::size_t i = 0; i < count; ++i)
        list += i ? ",?" : "?";
    return list + ")";
}

// Keeps the order of the rows, because callers use the positions WaypointPrecedence returns as
// indexes into the same array.
std::vector<WaypointPrecedence::Row> precedenceRows(const NSArray* rows)
{
    std::vector<WaypointPrecedence::Row> list;
    for (std::size_t i = 0; i < rows->count(); ++i)
        list.push_back({WaypointRecord::text(rowAt(rows, i), "waypoint_id"), WaypointRecord::isUserRow(rowAt(rows, i))});
    return list;
}

// Drops the rows that WaypointPrecedence rules out, judged by identifier and by whether the row is
// the user's. The rows kept stay in order and are the same objects, not copies.
Ref<NSMutableArray> withoutShadowedRows(const NSArray* rows)
{
    const std::vector<bool> keep = WaypointPrecedence::rowsToKeep(precedenceRows(rows));
    Ref<NSMutableArray> kept = NSMutableArray::arrayWithCapacity(rows->count());
    for (std::size_t i = 0; i < rows->count(); ++i) {
        if (keep[i])
            kept->addObject(rows->objectAtIndex(i));
    }
    return kept;
}

bool defaultsBool(const char* key)
{
    // A missing key or a value that is not a number makes the cast give null, which reads as
    // false.
    auto* value = dynamic_cast<NSNumber*>(NSUserDefaults::standardUserDefaults()->objectForKey(nsString(key).get()).get());
    return value && value->boolValue();
}

int defaultsInteger(const char* key)
{
    auto* value = dynamic_cast<NSNumber*>(NSUserDefaults::standardUserDefaults()->objectForKey(nsString(key).get()).get());
    return value ? static_cast<int>(value->longLongValue()) : 0;
}

} // namespace

WaypointDatabases* WaypointDatabases::sharedDatabases()
{
    // Never destroyed: lookups run on any thread until the process ends.
    static WaypointDatabases* const shared = keptForever(new WaypointDatabases());
    return shared;
}

// Creates the folder on each call, so a path built from it can be used without a separate setup
// step. When the folder exists already, create_directories does nothing.
std::string WaypointDatabases::databasesPath()
{
    const std::string folder = DeviceHome::documentsPath() + "/Databases";
    std::error_code ignored;  // a folder that cannot be made fails its users
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

// This is the live user database, the file opened as the second source. The copy used for backup
// and restore is backupFilePath().
std::string WaypointDatabases::backupPath() { return databasesPath() + "/UserDatabase.sql"; }

std::string WaypointDatabases::databasePath() { return DeviceHome::cachesPath() + "/plwp.wpdb"; }

// The backup copy, kept outside the Databases folder. backupUserWaypoints writes it and
// restoreUserWaypoints reads it.
std::string WaypointDatabases::backupFilePath() { return DeviceHome::documentsPath() + "/Backup.sql"; }

// Returns a copy of the list, so queries run without holding sourcesLock_. The references in the
// copy also keep a source alive if a restore removes it from dataSources_ in the meantime.
std::vector<Ref<SQLWrapperObjC>> WaypointDatabases::sources()
{
    std::lock_guard<std::mutex> guard(sourcesLock_);
    return dataSources_;
}

Ref<SQLWrapperObjC> WaypointDatabases::userDatabase()
{
    std::lock_guard<std::mutex> guard(sourcesLock_);
    // Index 1 is the user file by the order in which loadDatabase adds the sources. Null is
    // returned before it is added and while a restore has taken it out, so callers have to check.
    return dataSources_.size() >= 2 ? dataSources_[1] : nullptr;
}

Ref<MagneticDeclination> WaypointDatabases::magneticModel()
{
    std::lock_guard<std::mutex> guard(sourcesLock_);
    return mdm_;
}

Ref<NSArray> WaypointDatabases::states() { return states_; }

Ref<NSArray> WaypointDatabases::cachedContent() { return cachedContent_; }

// An empty message means loading is done and sends kLoadDoneNotification without any info. Other
// messages send kLoadProgressNotification with the text and the progression.
void WaypointDatabases::post(const std::string& message, float progression, NSObject* object)
{
    Ref<NSMutableDictionary> info;
    const bool done = message.empty();
    if (!done) {
        info = NSMutableDictionary::dictionaryWithCapacity(2);
        WaypointRecord::setText(info.get(), "message", message);
        WaypointRecord::setDouble(info.get(), "progression", progression);
    }
    // The sender is the object passed in, or this instance if there is none. The reference is
    // captured by the block below, so the sender stays alive until the notification is posted.
    Ref<NSObject> self(object ? object : this);
    NSRunLoop::performOnMainThread(
        [self, info, done] {
            NSNotificationCenter::defaultCenter()->postNotificationName(
                nsString(done ? kLoadDoneNotification : kLoadProgressNotification), self, info);
        },
        true);
}

// Opens the user file and makes sure its waypoints table has a weight column, so user files made
// without that column can still be used.
Ref<SQLWrapperObjC> WaypointDatabases::openUserDatabase()
{
    Ref<SQLWrapperObjC> user = SQLWrapperObjC::createSQLWrapperForEditableDabaseAtPath(nsString(backupPath()));
    Ref<NSArray> columns = user->getInfoForTable(nsString("waypoints").get());
    bool hasWeight = false;
    for (std::size_t i = 0; columns && i < columns->count(); ++i)
        hasWeight = hasWeight || WaypointRecord::text(rowAt(columns.get(), i), "name") == "weight";
    // This also runs when no column information came back. The result is dropped, so a refused
    // ALTER does not stop the file from being opened.
    if (!hasWeight)
        static_cast<void>(user->executeQuery(nsString("ALTER TABLE waypoints add column weight INTEGER;").get(), nullptr));
    return user;
}

// The order matters: built-in files are updated before one is opened, the built-in source is added
// before the user source, and the done notification goes out only when both are in place.
void WaypointDatabases::loadDatabase(NSObject* object)
{
    BaseAutoreleasePool basePool;
    post("Installing database", 0.05f, object);
    static_cast<void>(AddonsInstaller::sharedInstaller()->updateBuiltInDatabases());

    cachedContent_ = NSMutableArray::arrayWithCapacity(300);
    Ref<NSData> statesData =
        NSData::dataWithContentsOfFile(NSBundle::mainBundle()->resourcePath()->text() + "/states.plist", nullptr);
    // Without the file states_ keeps its value. If the property list's root is not an array, the
    // cast makes it null.
    if (statesData)
        states_ = dynamic_cast<NSArray*>(NSPropertyListSerialization::propertyListWithData(statesData.get(), nullptr).get());
    {
        // The inner pool ends with this block, so the folder's text is copied into a std::string
        // before then.
        BaseAutoreleasePool paths;
        BaseString* folder = StoragePaths::waypointsPath();
        const std::string builtIn = (folder ? std::string(folder->view()) : std::string()) + "/waypoints.db";
        std::lock_guard<std::mutex> guard(sourcesLock_);
        dataSources_.clear();
        dataSources_.push_back(SQLWrapperObjC::createSQLWrapperForDabaseAtPath(nsString(builtIn)));
    }
    // A damaged user database is kept aside, and a new one is made as for a first start.
    if (std::filesystem::is_regular_file(backupPath()) &&
        SQLWrapperObjC::createSQLWrapperForEditableDabaseAtPath(nsString(backupPath()))->isDamaged())
        (void)DamagedFiles::setAside(backupPath(), "user waypoint database", "app.aerodata");
    // True on a first start and also after a damaged file was set aside just above. The user file
    // then starts as a copy of the bundled template.
    if (!std::filesystem::exists(backupPath())) {
        std::error_code ignored;  // a missing template leaves a new, empty file
        std::filesystem::copy_file(NSBundle::mainBundle()->resourcePath()->text() + "/UserDatabase.sql", backupPath(),
                                   ignored);
        importCustomDataPLD3(object);
    }
    Ref<SQLWrapperObjC> user = openUserDatabase();
    {
        std::lock_guard<std::mutex> guard(sourcesLock_);
        // importCustomDataPLD3 may already have added a user source through restoreUserWaypoints.
        // Cutting back to the built-in source first keeps the list at two entries, with the user
        // file at index 1.
        if (dataSources_.size() > 1)
            dataSources_.resize(1);
        dataSources_.push_back(user);
    }
    const std::vector<std::string> countries = ActiveCountriesController::sharedController()->getActiveCountries();
    // Posts progress for each active country and reads no rows itself. With 4 countries the values
    // are 0.25, 0.5, 0.75 and 1; with none the loop is skipped, so there is no division by zero.
    for (std::size_t k = 1; k <= countries.size(); ++k) {
        post("Loading " + countries[k - 1] + "\u2026", static_cast<float>(k) / static_cast<float>(countries.size()),
             object);
    }
    {
        // The model is fetched before the lock is taken, so sourcesLock_ is held only for the
        // assignment and does not block running lookups.
        Ref<MagneticDeclination> model = MagneticDeclination::sharedDeclination();
        std::lock_guard<std::mutex> guard(sourcesLock_);
        mdm_ = model;
    }
    post("", 0, object);
}

void WaypointDatabases::importCustomDataPLD3(NSObject* object)
{
    if (!std::filesystem::exists(databasePath()))
        return;
    post("Updating waypoints database...", 0, object);
    backupUserWaypoints();
    static_cast<void>(restoreUserWaypoints());
    std::error_code ignored;  // a failed deletion is tried again at the next start
    std::filesystem::remove(databasePath(), ignored);
}

// Runs the statement on each source, built-in first and user second, and gathers the rows in one
// list. A LIMIT therefore counts per file: LIMIT 1 can give two rows, the user's last. Values are
// passed as text and bound to the question marks in order.
bool WaypointDatabases::executeQuery(const std::string& sql, const std::vector<std::string>& parameters,
                                             NSMutableArray* resultStorage)
{
    Ref<NSMutableArray> values = NSMutableArray::arrayWithCapacity(parameters.size());
    for (const std::string& parameter : parameters)
        values->addObject(nsString(parameter));
    for (const Ref<SQLWrapperObjC>& source : sources())
        static_cast<void>(source->executeQuery(nsString(sql).get(), resultStorage, values.get()));
    return true;
}

void WaypointDatabases::backupUserWaypoints()
{
    std::error_code ignored;  // failed copies are not reported
    // The old backup has to go first, because copy_file without an overwrite option fails when the
    // target exists. If the copy then fails, no backup is left.
    std::filesystem::remove(backupFilePath(), ignored);
    std::filesystem::copy_file(backupPath(), backupFilePath(), ignored);
}

// Replaces the user database with the backup copy. A missing backup counts as success, and the
// result is false when the backup is rejected or the restore fails. The built-in source must
// already be at index 0, since the user source is appended at the end.
bool WaypointDatabases::restoreUserWaypoints()
{
    if (!std::filesystem::exists(backupFilePath()))
        return true;
    // Checked before any source is closed, so a rejected backup leaves the running database as it
    // was.
    if (!WaypointDatabaseRestore::isWaypointDatabaseFile(backupFilePath())) {
        NSLog("Backup %s is not a waypoint database: nothing restored", backupFilePath().c_str());
        return false;
    }
    // Every connection to the user database is closed before the copy.
    {
        std::lock_guard<std::mutex> guard(sourcesLock_);
        if (dataSources_.size() > 1)
            dataSources_.resize(1);
    }
    // Sent after sourcesLock_ is released: the mutex is not recursive, and an observer calling
    // sources() or userDatabase() on this thread would otherwise block for good.
    NSNotificationCenter::defaultCenter()->postNotificationName(nsString(AddonsInstaller::kUnloadAllSourcesNotification),
                                                                nullptr, nullptr);
    const std::string failure = WaypointDatabaseRestore::restore(backupFilePath(), backupPath());
    if (failure.empty())
        checkGeoIndexes();
    else
        NSLog("The user waypoints cannot be restored: %s", failure.c_str());
    // Opened again after a failed restore too, so that the user source returns to the list
    // whatever the outcome.
    Ref<SQLWrapperObjC> user = openUserDatabase();
    {
        std::lock_guard<std::mutex> guard(sourcesLock_);
        dataSources_.push_back(user);
    }
    NSNotificationCenter::defaultCenter()->postNotificationName(nsString(AddonsInstaller::kReloadAllSourcesNotification),
                                                                nullptr, nullptr);
    // Rows cached before the restore may no longer match the file, so they are dropped even if the
    // restore failed.
    userDatabaseDidChange();
    return failure.empty();
}

// Fills in the geoindex of rows that lack one. findWaypointAtLon, findWaypointClosestFromWaypoint
// and addNearbyWaypoints select by that column and would not find such rows. It works on a
// connection of its own, because restoreUserWaypoints has taken the user source out of the list by
// then.
void WaypointDatabases::checkGeoIndexes()
{
    Ref<SQLWrapperObjC> database = SQLWrapperObjC::createSQLWrapperAtPath(nsString(backupPath()), 1, nullptr);
    if (!database)
        return;
    Ref<NSMutableArray> rows = NSMutableArray::arrayWithCapacity(5000);
    if (!database->executeQuery(nsString(std::string("SELECT ") + kSummaryColumns +
                                   " FROM waypoints WHERE (\"geoindex\" = '' OR \"geoindex\" IS NULL)")
                                    .get(),
                                rows.get()) ||
        rows->count() == 0)
        return;
    // One transaction around the loop saves a commit for each updated row.
    static_cast<void>(database->executeQuery(nsString("BEGIN TRANSACTION;").get(), nullptr));
    for (std::size_t i = 0; i < rows->count(); ++i) {
        const NSDictionary* row = rowAt(rows.get(), i);
        Ref<NSMutableArray> values = NSMutableArray::arrayWithCapacity(2);
        // The parameters follow the order of the question marks in the UPDATE: first the new
        // geoindex, then the row's id. kSummaryColumns has to supply the id and both coordinates
        // for this to work.
        values->addObject(nsString(std::to_string(geoIndexForPosition(WaypointRecord::number(row, "waypoint_latitude"),
                                                                WaypointRecord::number(row, "waypoint_longitude")))));
        values->addObject(nsString(WaypointRecord::text(row, "id")));
        static_cast<void>(database->executeQuery(nsString("UPDATE waypoints SET geoindex=? WHERE id=?;").get(), nullptr,
                                                 values.get()));
    }
    static_cast<void>(database->executeQuery(nsString("COMMIT;").get(), nullptr));
    database->closeDB();
}

// Must follow each change to the user file. Clearing lastGeoindexResults_ makes the next
// findWaypointAtLon query again, even for the same cell. pointLock_ is released before the other
// cache is flushed.
void WaypointDatabases::userDatabaseDidChange()
{
    {
        std::lock_guard<std::mutex> guard(pointLock_);
        lastGeoindex_ = -1;
        lastGeoindexResults_ = nullptr;
    }
    PlatformWaypointsCache::sharedCache()->flushCache();
}

// The statement must select the columns that precedenceRows reads, waypoint_id among them, because
// shadowing is decided on the rows returned and not in SQL.
Ref<NSMutableArray> WaypointDatabases::queryPreferringUserRows(const std::string& sql,
                                                                        const std::vector<std::string>& parameters)
{
    Ref<NSMutableArray> rows = NSMutableArray::arrayWithCapacity(16);
    executeQuery(sql, parameters, rows.get());
    return withoutShadowedRows(rows.get());
}

// ---- lookups ------------------------------------------------------------------

Ref<NSMutableDictionary> WaypointDatabases::findWaypointWithDBID(const std::string& rowId)
{
    // LIMIT 1 applies to each file, so at most two rows arrive.
    Ref<NSMutableArray> rows = NSMutableArray::arrayWithCapacity(2);
    executeQuery(std::string("SELECT ") + kSummaryColumns + " FROM waypoints WHERE id=? LIMIT 1;", {rowId}, rows.get());
    if (rows->count() == 0)
        return nullptr;
    // The user database's row when both files hold the number.
    Ref<NSMutableDictionary> record = normalised(rowAt(rows.get(), rows->count() - 1));
    loadWaypointDetails(record.get());
    return record;
}

// Several waypoints can share an identifier, so the one nearest to a reference point is returned:
// the given waypoint if there is one, otherwise the aircraft's position.
Ref<NSMutableDictionary> WaypointDatabases::findWaypointWithIdent(const std::string& identifier,
                                                                          const NSDictionary* closestFromWaypoint)
{
    double latitude = 0, longitude = 0, accuracy = 0;
    if (closestFromWaypoint) {
        latitude = WaypointRecord::number(closestFromWaypoint, "waypoint_latitude");
        longitude = WaypointRecord::number(closestFromWaypoint, "waypoint_longitude");
    } else {
        AircraftPosition::getLatitude(latitude, longitude, accuracy);
    }
    Ref<NSMutableArray> rows =
        queryPreferringUserRows(std::string("SELECT ") + kSummaryColumns + " FROM waypoints WHERE waypoint_id=?;",
                                {identifier});
    if (rows->count() == 0)
        return nullptr;
    Ref<NSMutableArray> records = NSMutableArray::arrayWithCapacity(rows->count());
    for (std::size_t i = 0; i < rows->count(); ++i) {
        Ref<NSMutableDictionary> record = normalised(rowAt(rows.get(), i));
        WaypointRecord::setDouble(record.get(), "current_distance", distanceTo(record.get(), longitude, latitude));
        records->addObject(record);
    }
    sortByDistance(records.get());
    Ref<NSMutableDictionary> nearest(rowAt(records.get(), 0));
    // Only the winner gets its details, which avoids further queries for the candidates that are
    // thrown away.
    loadWaypointDetails(nearest.get());
    return nearest;
}

Ref<NSMutableDictionary> WaypointDatabases::findAirportWithIdent(const std::string& identifier,
                                                                         bool loadDetails)
{
    Ref<NSMutableArray> rows = NSMutableArray::arrayWithCapacity(2);
    executeQuery(std::string("SELECT ") + kSummaryColumns + " FROM waypoints WHERE waypoint_id=? LIMIT 1;",
                 {identifier}, rows.get());
    // Rows that are not airfields are removed before precedence is applied, so a user row of
    // another type with the same identifier cannot displace a built-in airfield.
    Ref<NSMutableArray> airfields = NSMutableArray::arrayWithCapacity(2);
    for (std::size_t i = 0; i < rows->count(); ++i) {
        if (isAirfieldType(static_cast<int>(WaypointRecord::integer(rowAt(rows.get(), i), "waypoint_type"))))
            airfields->addObject(rows->objectAtIndex(i));
    }
    // A negative index means there was no row to prefer, as when neither file has an airfield
    // under this identifier.
    const int index = WaypointPrecedence::preferredRow(precedenceRows(airfields.get()));
    if (index < 0)
        return nullptr;
    Ref<NSMutableDictionary> record = normalised(rowAt(airfields.get(), static_cast<std::size_t>(index)));
    if (loadDetails)
        loadWaypointDetails(record.get());
    return record;
}

// Returns the nearest waypoint strictly closer than maxDistance metres, or null. Rows around the
// last cell are kept, so repeated calls near the same place need no query. The result is the
// cached row itself, neither normalised nor given its details.
Ref<NSMutableDictionary> WaypointDatabases::findWaypointAtLon(double longitude, double latitude,
                                                                      double maxDistance)
{
    const int cell = geoIndexForPosition(latitude, longitude);
    Ref<NSMutableArray> rows;
    {
        std::lock_guard<std::mutex> guard(pointLock_);
        // The null test matters beside the cell number: after userDatabaseDidChange there are no
        // rows to reuse, whatever the cell.
        if (cell != lastGeoindex_ || !lastGeoindexResults_) {
            // The point's cell and its neighbours: a waypoint just across a
            // whole-degree line is found too.
            const double west = std::floor(longitude), south = std::floor(latitude);
            // The box is built from whole degrees rather than from the point, so the cached rows
            // do not depend on where in its degree square the point lies. For longitude 2.4 and
            // latitude 48.7 it runs from 1 to 4 and from 47 to 50.
            const std::vector<int> cells = GeoIndexCells::cellsForBox(west - 1, west + 2, south - 1, south + 2);
            std::vector<std::string> parameters;
            for (int c : cells)
                parameters.push_back(std::to_string(c));
            Ref<NSMutableArray> found = NSMutableArray::arrayWithCapacity(1000);
            executeQuery(std::string("SELECT ") + kSummaryColumns + " FROM waypoints WHERE geoindex IN " +
                             placeholders(cells.size()) + ";",
                         parameters, found.get());
            lastGeoindex_ = cell;
            lastGeoindexResults_ = withoutShadowedRows(found.get());
        }
        // This reference is taken under the lock and keeps the list alive, so the scan below can
        // run unlocked while another thread replaces the cached list.
        rows = lastGeoindexResults_;
    }
    Ref<NSMutableDictionary> best;
    double bestDistance = kNoDistance;
    for (std::size_t i = 0; i < rows->count(); ++i) {
        const double distance = distanceTo(rowAt(rows.get(), i), longitude, latitude);
        if (distance < maxDistance && distance < bestDistance) {
            bestDistance = distance;
            best = Ref<NSMutableDictionary>(rowAt(rows.get(), i));
        }
    }
    return best;
}

// Searches the record's own cell only, without its neighbours. A stored waypoint at the record's
// own position counts as a candidate too, with a distance of zero or close to it.
Ref<NSMutableDictionary> WaypointDatabases::findWaypointClosestFromWaypoint(const NSDictionary* record,
                                                                                    double* distance)
{
    const double latitude = WaypointRecord::number(record, "waypoint_latitude");
    const double longitude = WaypointRecord::number(record, "waypoint_longitude");
    Ref<NSMutableArray> rows = queryPreferringUserRows(
        std::string("SELECT ") + kSummaryColumns + " FROM waypoints WHERE geoindex=?;",
        {std::to_string(geoIndexForPosition(latitude, longitude))});
    Ref<NSMutableDictionary> best;
    double bestDistance = kNoDistance;
    for (std::size_t i = 0; i < rows->count(); ++i) {
        const double d = distanceTo(rowAt(rows.get(), i), longitude, latitude);
        if (d < bestDistance) {
            bestDistance = d;
            best = Ref<NSMutableDictionary>(rowAt(rows.get(), i));
        }
    }
    // The pointer may be null when the caller does not need the distance. With no row found it
    // receives kNoDistance, so the returned record is what tells whether there was a match.
    if (distance)
        *distance = bestDistance;
    if (best)
        loadWaypointDetails(best.get());
    return best;
}

// Appends the rows that meet the condition and lie in a box around the point, each as a normalised
// copy with its current_distance. The given parameters must match the question marks in the
// condition, because that part comes first in the statement. It takes no lock itself; both callers
// hold dbLock_.
void WaypointDatabases::addRowsInBox(NSMutableArray* list, const std::string& condition,
                                             std::vector<std::string> parameters, double longitude, double latitude,
                                             double radiusNM, bool withinRadius)
{
    // A degree of longitude shrinks towards the poles, so its length is measured at this latitude.
    // At 60° it is about 30 nautical miles, so a radius of 30 gives a dLon of about 1, while dLat
    // is 30 / 60 = 0.5. Where the length is zero, 360 covers the full circle.
    const double perDegree = GeoUtilities::distanceBetween(latitude, 0, latitude, 1);
    const double dLon = perDegree > 0 ? radiusNM / (perDegree / kMetresPerNauticalMile) : 360;
    const double dLat = radiusNM / 60;
    // A box across ±180° is asked as its two sides.
    std::string spans;
    // Each span adds one BETWEEN and its two parameters, joined by OR. The bracket opened by the
    // first span is closed in the statement below; without it, AND would bind tighter than OR and
    // the latitude limits would apply to the last span only.
    for (const LongitudeSpan& span : GeoIndexCells::longitudeSpans(longitude - dLon, longitude + dLon)) {
        spans += spans.empty() ? "(" : " OR ";
        spans += "waypoint_longitude BETWEEN ? AND ?";
        parameters.push_back(std::to_string(span.west));
        parameters.push_back(std::to_string(span.east));
    }
    // The latitude limits go in last, matching the final BETWEEN of the statement.
    parameters.push_back(std::to_string(latitude - dLat));
    parameters.push_back(std::to_string(latitude + dLat));
    Ref<NSMutableArray> rows = queryPreferringUserRows(std::string("SELECT ") + kSummaryColumns +
                                                           " FROM waypoints WHERE " + condition + " AND " + spans +
                                                           ") AND waypoint_latitude BETWEEN ? AND ?;",
                                                       parameters);
    const double radius = radiusNM * kMetresPerNauticalMile;
    for (std::size_t i = 0; i < rows->count(); ++i) {
        const double distance = distanceTo(rowAt(rows.get(), i), longitude, latitude);
        // A box reaches farther than the radius at its corners. With withinRadius set those rows
        // are dropped, along with rows exactly on the radius; otherwise the whole box is kept.
        if (withinRadius && distance >= radius)
            continue;
        Ref<NSMutableDictionary> record = normalised(rowAt(rows.get(), i));
        WaypointRecord::setInteger(record.get(), "weight", WaypointRecord::integer(record.get(), "weight"));
        WaypointRecord::setDouble(record.get(), "current_distance", distance);
        list->addObject(record);
    }
}

// Adds the waypoints within the radius whose type is below kWaypointAreaListTypeLimit. The filter
// and the sort then work on the whole list, so entries already in it can be removed or moved, and
// they need a current_distance as well.
void WaypointDatabases::addNearbyWaypoints(NSMutableArray* list, double longitude, double latitude,
                                                   double radiusNM)
{
    std::lock_guard<std::mutex> guard(dbLock_);
    // The same box as in addRowsInBox, worked out here to name the geoindex cells it touches. A
    // change to one calculation has to be made in the other, or rows near the edge could be
    // missed.
    const double perDegree = GeoUtilities::distanceBetween(latitude, 0, latitude, 1);
    const double dLon = perDegree > 0 ? radiusNM / (perDegree / kMetresPerNauticalMile) : 360;
    const double dLat = radiusNM / 60;
    const std::vector<int> cells =
        GeoIndexCells::cellsForBox(longitude - dLon, longitude + dLon, latitude - dLat, latitude + dLat);
    std::vector<std::string> parameters;
    for (int cell : cells)
        parameters.push_back(std::to_string(cell));
    // Added after the cells because its question mark follows the IN list in the condition.
    parameters.push_back(std::to_string(kWaypointAreaListTypeLimit));
    addRowsInBox(list, "geoindex IN " + placeholders(cells.size()) + " AND waypoint_type<?", parameters, longitude,
                 latitude, radiusNM, true);
    // Called with dbLock_ held, and it takes detailLock_. Code that holds detailLock_ must
    // therefore not go on to take dbLock_, or two threads could block each other.
    filterAirfieldsIfNeeded(list);
    sortByDistance(list);
}

// Bit n of the mask selects waypoint type n: a mask of 5, binary 101, asks for types 0 and 2. Rows
// in the corners of the box, beyond the radius, are kept here.
void WaypointDatabases::addNearbyWaypointsWithMask(NSMutableArray* list, double longitude, double latitude,
                                                           double radiusNM, int mask)
{
    std::lock_guard<std::mutex> guard(dbLock_);
    // Unsigned, so that bit 31 of a negative mask can be tested like the others and the shift
    // brings in zeros.
    const auto bits = static_cast<unsigned>(mask);
    std::vector<std::string> types;
    for (int n = 0; n < 32; ++n) {
        if (bits >> n & 1u)
            types.push_back(std::to_string(n));
    }
    addRowsInBox(list, "waypoint_type IN " + placeholders(types.size()), types, longitude, latitude, radiusNM, false);
    filterAirfieldsIfNeeded(list);
    sortByDistance(list);
}

void WaypointDatabases::searchWaypoint(const std::string& text, const std::string& country,
                                               NSMutableArray* result)
{
    // The text has to start the identifier but may appear anywhere in the name. The ESCAPE clause
    // lets a backslash in a pattern make % or _ stand for itself.
    Ref<NSMutableArray> rows = queryPreferringUserRows(
        std::string("SELECT ") + kSummaryColumns +
            " FROM waypoints WHERE waypoint_country = ? AND (waypoint_id LIKE ? ESCAPE '\\' OR waypoint_name LIKE ? "
            "ESCAPE '\\');",
        {country, SQLLikePattern::prefix(upperCased(text)), SQLLikePattern::contains(text)});
    for (std::size_t i = 0; i < rows->count(); ++i)
        result->addObject(normalised(rowAt(rows.get(), i)));
    filterAirfieldsIfNeeded(result);
    sortByIdentifier(result);
}

void WaypointDatabases::searchWaypoint(const std::string& text, NSMutableArray* result)
{
    const std::vector<std::string> active = ActiveCountriesController::sharedController()->getActiveCountries();
    // A set, because each row found is looked up in it.
    const std::set<std::string> countries(active.begin(), active.end());
    Ref<NSMutableArray> rows = queryPreferringUserRows(
        std::string("SELECT ") + kSummaryColumns +
            ", waypoint_country FROM waypoints WHERE (waypoint_id LIKE ? ESCAPE '\\' OR waypoint_name LIKE ? ESCAPE "
            "'\\');",
        {SQLLikePattern::prefix(upperCased(text)), SQLLikePattern::contains(text)});
    for (std::size_t i = 0; i < rows->count(); ++i) {
        const std::string country = WaypointRecord::text(rowAt(rows.get(), i), "waypoint_country");
        // Waypoints without a country, or with one containing "Not set", belong to no active
        // country, so they are let through explicitly.
        if (country.empty() || countries.count(country) || country.find("Not set") != std::string::npos)
            result->addObject(normalised(rowAt(rows.get(), i)));
    }
    filterAirfieldsIfNeeded(result);
    sortByIdentifier(result);
}

// Fills cachedContent_ with the waypoints of one country, or of one state in it when state is not
// null. Only types below kWaypointAreaListTypeLimit are read.
void WaypointDatabases::loadFromPrimaryPath(const std::string& country, const std::string* state)
{
    std::lock_guard<std::mutex> guard(dbLock_);
    std::vector<std::string> parameters = {std::to_string(kWaypointAreaListTypeLimit), country};
    std::string sql = std::string("SELECT ") + kSummaryColumns +
                      " FROM waypoints WHERE waypoint_type<? AND waypoint_country=?";
    if (state) {
        sql += " AND waypoint_state=?";
        parameters.push_back(*state);
    }
    Ref<NSMutableArray> rows = queryPreferringUserRows(sql + ";", parameters);
    Ref<NSMutableArray> content = NSMutableArray::arrayWithCapacity(rows->count());
    for (std::size_t i = 0; i < rows->count(); ++i)
        content->addObject(normalised(rowAt(rows.get(), i)));
    // A new array replaces the old one instead of being refilled, so a caller that still holds the
    // previous list sees no change in it.
    cachedContent_ = content;
}

// Takes detailLock_ around the actual work. It must not be called with that lock held, for
// instance from filterAirfieldsIfNeeded, because the mutex is not recursive.
void WaypointDatabases::loadWaypointDetails(NSMutableDictionary* record)
{
    std::lock_guard<std::mutex> guard(detailLock_);
    _loadWaypointDetails(record);
}

// Completes the record in place; detailLock_ must be held. The name is set for any type, the
// elevation for all but significant points, then channel and frequency for navaids or the runways
// for airfields that have them.
void WaypointDatabases::_loadWaypointDetails(NSMutableDictionary* record)
{
    // Records already completed cost no query on a second call. Those marked isCustom are left
    // exactly as the caller made them.
    if (WaypointRecord::integer(record, "upToDate") == 1 || WaypointRecord::has(record, "isCustom"))
        return;
    Ref<NSMutableArray> rows = NSMutableArray::arrayWithCapacity(2);
    executeQuery("SELECT * FROM waypoints WHERE id=? LIMIT 1;", {std::to_string(WaypointRecord::integer(record, "id"))},
                 rows.get());
    if (rows->count() == 0)
        return;
    // The last row is the user file's when both files answered.
    const NSDictionary* row = rowAt(rows.get(), rows->count() - 1);
    const int type = static_cast<int>(WaypointRecord::integer(record, "waypoint_type"));
    WaypointRecord::setText(record, "waypoint_name", WaypointRecord::text(row, "waypoint_name"));
    if (type != WaypointTypeSignificantPoint) {
        WaypointRecord::setInteger(record, "waypoint_elevation", WaypointRecord::integer(row, "waypoint_elevation"));
        if (isNavaidType(type)) {
            Ref<NSMutableDictionary> data = WaypointRecord::decodedData(row);
            // A row with a data column has its values taken from the decoded content, not from the
            // row's own columns.
            const NSDictionary* source = WaypointRecord::has(row, "data") ? data.get() : row;
            for (const char* key : {"waypoint_channel", "waypoint_frequency"}) {
                if (WaypointRecord::has(source, key))
                    WaypointRecord::setText(record, key, WaypointRecord::text(source, key));
            }
        } else if (isRunwayAirfieldType(type)) {
            Ref<NSMutableArray> runways = NSMutableArray::arrayWithCapacity(6);
            Ref<NSMutableArray> found = NSMutableArray::arrayWithCapacity(6);
            // Runways are linked by the waypoint's identifier text, not by the numeric id used in
            // the query above. The limit of six applies to each file.
            executeQuery("SELECT * FROM runways WHERE waypoint_id=? LIMIT 6;", {WaypointRecord::text(record, "waypoint_id")},
                         found.get());
            for (std::size_t i = 0; i < found->count(); ++i) {
                const NSDictionary* runway = rowAt(found.get(), i);
                Ref<NSMutableDictionary> data = WaypointRecord::decodedData(runway);
                if (WaypointRecord::has(runway, "data") && !data)
                    continue;  // an undecodable runway is left out
                runways->addObject(data ? data : NSMutableDictionary::dictionaryWithDictionary(runway));
            }
            record->setObject(runways, nsString("waypoint_runways"));
        }
    }
    // Set only at the end, so a record whose row was not found stays unmarked and is looked up
    // again on the next call.
    WaypointRecord::setBool(record, "upToDate", true);
}

// Returns an empty list, not null, for waypoints that are not airfields and for airfields without
// frequencies. Nothing is cached, so each call queries again.
Ref<NSArray> WaypointDatabases::getFrequenciesForWaypoint(const NSDictionary* record)
{
    Ref<NSMutableArray> frequencies = NSMutableArray::arrayWithCapacity(4);
    if (!isAirfieldType(static_cast<int>(WaypointRecord::integer(record, "waypoint_type"))))
        return frequencies;
    Ref<NSMutableArray> rows = NSMutableArray::arrayWithCapacity(4);
    executeQuery("SELECT * FROM airports_frequencies WHERE waypoint_id=?;", {WaypointRecord::text(record, "waypoint_id")},
                 rows.get());
    for (std::size_t i = 0; i < rows->count(); ++i) {
        const NSDictionary* row = rowAt(rows.get(), i);
        Ref<NSMutableDictionary> data = WaypointRecord::decodedData(row);
        if (WaypointRecord::has(row, "data") && !data)
            continue;  // an undecodable frequency is left out
        frequencies->addObject(data ? data : NSMutableDictionary::dictionaryWithDictionary(row));
    }
    return frequencies;
}

// Removes aerodromes that have no runway meeting the user's settings; waypoints of other types
// stay. One runway has to meet the surface and the length condition together.
void WaypointDatabases::filterAirfieldsIfNeeded(NSMutableArray* list)
{
    std::lock_guard<std::mutex> guard(detailLock_);
    const bool pavedOnly = defaultsBool("pavedRunwayOnly");
    const int index = defaultsInteger("runwaysFilter");
    // With neither setting active the list is left as it is, which also saves the runway query for
    // each aerodrome.
    if (!pavedOnly && index <= 0)
        return;
    const int minimum = RunwayFilter::getMinimumSizeForSetting(index);
    // Runs from the end to the start, so that removing an entry does not shift those still to be
    // checked. The test before the decrement also ends the loop properly for an empty list, as the
    // index is unsigned.
    for (std::size_t i = list->count(); i-- > 0;) {
        const NSDictionary* record = rowAt(list, i);
        if (WaypointRecord::integer(record, "waypoint_type") != WaypointTypeAerodrome)
            continue;
        bool keep = false;
        // When a minimum length applies, an aerodrome with a main_runway_orientation of 0 is
        // removed without looking at its runways.
        if (!(minimum >= 1 && WaypointRecord::integer(record, "main_runway_orientation") == 0)) {
            Ref<NSMutableArray> runways = NSMutableArray::arrayWithCapacity(8);
            executeQuery("SELECT * FROM runways WHERE waypoint_id=? LIMIT 4;",
                         {WaypointRecord::text(record, "waypoint_id")}, runways.get());
            for (std::size_t r = 0; r < runways->count() && !keep; ++r) {
                const NSDictionary* row = rowAt(runways.get(), r);
                Ref<NSMutableDictionary> data = WaypointRecord::decodedData(row);
                const NSDictionary* runway = WaypointRecord::has(row, "data") ? data.get() : row;
                const long long surface = WaypointRecord::integer(runway, "sfc_ty");
                // Surface codes 1 and 2 count as paved. With pavedOnly set and a minimum of 3000,
                // a runway with surface 1 and 3500 ft keeps the aerodrome, while one with surface
                // 3 and 5000 ft does not.
                keep = (!pavedOnly || surface == 1 || surface == 2) && WaypointRecord::integer(runway, "len_ft") >= minimum;
            }
        }
        if (!keep)
            list->removeObjectAtIndex(i);
    }
}

// The write is a separate method so that dbLock_ is released before the caches are cleared, which
// takes pointLock_. If nothing was written, the caches stay.
void WaypointDatabases::fixRunwayOrientationForAirportID(const std::string& identifier)
{
    if (writeMainRunwayOrientation(identifier))
        userDatabaseDidChange();
}

// Stores the orientation of the airport's longest runway in its waypoint row. Only the user
// database is read and written, and false means no update was made: no user source, no such
// waypoint there, or no usable orientation.
bool WaypointDatabases::writeMainRunwayOrientation(const std::string& identifier)
{
    std::lock_guard<std::mutex> guard(dbLock_);
    Ref<SQLWrapperObjC> user = userDatabase();
    if (!user)
        return false;
    Ref<NSMutableArray> parameters = NSMutableArray::arrayWithCapacity(1);
    parameters->addObject(nsString(identifier));
    Ref<NSMutableArray> rows = NSMutableArray::arrayWithCapacity(1);
    if (!user->executeQuery(nsString("SELECT id FROM waypoints WHERE waypoint_id=? LIMIT 1;").get(), rows.get(),
                            parameters.get()) ||
        rows->count() == 0)
        return false;
    Ref<NSMutableArray> runways = NSMutableArray::arrayWithCapacity(4);
    static_cast<void>(user->executeQuery(nsString("SELECT * FROM runways WHERE waypoint_id=?;").get(), runways.get(),
                                         parameters.get()));
    long long bestLength = 0, bestOrientation = 0;
    for (std::size_t i = 0; i < runways->count(); ++i) {
        const NSDictionary* runway = rowAt(runways.get(), i);
        const long long length = WaypointRecord::integer(runway, "len_ft");
        // A length of 0 never passes, as bestLength starts at 0. Of two runways of equal length
        // the first one read is used.
        if (length <= bestLength)
            continue;
        bestLength = length;
        long long orientation = WaypointRecord::integer(runway, "rw_orientation");
        // Without a stored orientation it is derived from the runway number, which gives the
        // heading in tens of degrees: an rw_id of 27 becomes 270.
        if (orientation == 0)
            orientation = WaypointRecord::integer(runway, "rw_id") * 10;
        if (orientation >= 1)
            bestOrientation = orientation;
    }
    // Leaves the stored value alone when no runway gave an orientation, so a 0 is not written over
    // it.
    if (bestOrientation <= 0)
        return false;
    Ref<NSMutableArray> update = NSMutableArray::arrayWithCapacity(2);
    update->addObject(nsString(std::to_string(bestOrientation)));
    update->addObject(nsString(identifier));
    static_cast<void>(user->executeQuery(nsString("UPDATE waypoints SET main_runway_orientation=? WHERE waypoint_id=?;").get(),
                                         nullptr, update.get()));
    return true;
}
