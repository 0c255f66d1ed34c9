/*
 * Shows the user's tagged waypoint, runway and frequency rows as named text files and takes
 * uploads back into the user database. A file id splits into a table and a tag, which choose the
 * rows to export or delete. An upload's name picks one of three routes: whole backup, GPX points
 * or a tab-separated table. Every route that succeeds, and every deletion, ends in
 * userDataDidChange, which drops cached lookups before the map searches again. Listing, export and
 * deletion need the databases loaded; before that they return an empty list, nil and false.
 */
#include "app/aerodata/WaypointExchange.h"

#include <cmath>
#include <filesystem>
#include <optional>

#include "app/aerodata/CustomWaypointsController.h"
#include "app/aerodata/GPXWaypointReader.h"
#include "app/aerodata/MovingMapWaypoints.h"
#include "app/aerodata/VirtualFileName.h"
#include "app/aerodata/WaypointDatabases.h"
#include "app/aerodata/WaypointRecord.h"
#include "app/aerodata/WaypointTableFile.h"
#include "pelindor/aerodata/WaypointDatabaseRestore.h"
#include "platform/diagnostics/Diagnostics.h"
#include "platform/foundation/DeviceHome.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/foundation/NSThread.h"

namespace {

constexpr std::string_view kLogArea = "app.aerodata";
// A GPX point this close to a known waypoint is taken for it.
constexpr double kSamePlaceMetres = 200;
// GPX gives elevations in metres and the table keeps feet: 1234.5 m is stored as about 4050.2.
constexpr double kFeetPerMetre = 3.2808399;

// The table name doubles as the file extension, so it must be a name isExchangeTable accepts or
// the listed id could not be opened again.
struct TableFile {
    const char* table;
    const char* singular;
    const char* plural;
};

// The order here is the order of the listing.
constexpr TableFile kTableFiles[] = {
    {WaypointTableFile::kWaypoints, "waypoint", "waypoints"},
    {WaypointTableFile::kRunways, "runway", "runways"},
    {WaypointTableFile::kFrequencies, "frequency", "frequencies"},
};

void say(Ref<NSString>* resultLog, const std::string& message)
{
    // Callers may pass no log; a message replaces whatever the log held.
    if (resultLog)
        *resultLog = nsString(message);
}

// The table and the tag a file id names; an empty table when it names none
// of the three. The extension is split off before the escapes are resolved,
// so an escaped dot or slash stays in the tag.
std::pair<std::string, std::string> tableAndTag(const NSString* fileID)
{
    if (!fileID)
        return {};
    const std::string id = fileID->text();
    // The last dot divides the id, so a tag may hold dots itself:
    // "O%27Neil%2f1.2.airports_frequencies" gives the table "airports_frequencies" and the tag
    // "O'Neil/1.2".
    const std::size_t dot = id.find_last_of('.');
    // Callers put the table name into the SQL text, where no bound parameter can stand, so
    // anything but an exact known name has to stop here.
    if (dot == std::string::npos || !WaypointTableFile::isExchangeTable(id.substr(dot + 1)))
        return {};
    return {id.substr(dot + 1), VirtualFileName::unescaped(id.substr(0, dot))};
}



} // namespace

// The databases are held by plain pointer, so their owner must keep them alive as long as this
// object; the store is held by reference count.
WaypointExchange::WaypointExchange(WaypointDatabases* databases, Ref<CustomWaypointsController> store)
    : databases_(databases), store_(std::move(store))
{
}

Ref<NSArray> WaypointExchange::availableVirtualFiles()
{
    Ref<NSMutableArray> files = NSMutableArray::arrayWithCapacity(8);
    Ref<SQLWrapperObjC> user = databases_->userDatabase();
    if (!user)
        return files;
    for (const TableFile& kind : kTableFiles) {
        Ref<NSMutableArray> rows = NSMutableArray::arrayWithCapacity(8);
        // The counts take every row of a tag that has at least one user row.
        const std::string table = kind.table;
        // A query that fails drops this kind from the listing and leaves the other kinds in. Rows
        // without a tag belong to no file, as NULL matches nothing in the IN list.
        if (!WaypointTableFile::run(user.get(),
                 "SELECT user_tag, count(*) AS tag_rows FROM " + table + " WHERE user_tag IN (SELECT user_tag FROM " +
                     table + " WHERE custom=1 AND user_tag IS NOT NULL) GROUP BY user_tag ORDER BY user_tag;",
                 {}, rows.get()))
            continue;
        for (std::size_t i = 0; i < rows->count(); ++i) {
            const auto* row = static_cast<const NSDictionary*>(rows->objectAtIndex(i).get());
            const std::string tag = WaypointRecord::text(row, "user_tag");
            const long long count = WaypointRecord::integer(row, "tag_rows");
            Ref<NSMutableDictionary> file = NSMutableDictionary::dictionaryWithCapacity(3);
            WaypointRecord::setText(file.get(), "file_name", tag);
            WaypointRecord::setText(file.get(), "file_id", VirtualFileName::escaped(tag) + "." + table);
            // GROUP BY yields no empty groups, so a count below 2 is exactly 1.
            WaypointRecord::setText(file.get(), "file_description",
                                    std::to_string(count) + " " + (count < 2 ? kind.singular : kind.plural));
            files->addObject(file);
        }
    }
    return files;
}

Ref<NSData> WaypointExchange::virtualItemForID(const NSString* fileID)
{
    const auto [table, tag] = tableAndTag(fileID);
    Ref<SQLWrapperObjC> user = databases_->userDatabase();
    if (table.empty() || !user)
        return Ref<NSData>();
    const std::string text = WaypointTableFile::exportText(user.get(), table, tag);
    // An empty export is answered like an unknown id, with nil, so the caller gets no empty file.
    if (text.empty())
        return Ref<NSData>();
    return NSData::dataWithBytes(text.data(), text.size());
}

bool WaypointExchange::deleteVirtualItemWithID(const NSString* fileID)
{
    const auto [table, tag] = tableAndTag(fileID);
    Ref<SQLWrapperObjC> user = databases_->userDatabase();
    if (table.empty() || !user)
        return false;
    // The table is one of the three known names, never outside text.
    if (!WaypointTableFile::run(user.get(), "DELETE FROM " + table + " WHERE user_tag=?;", {tag}))
        return false;
    // Reached after a successful statement only, so a refused or failed deletion does not disturb
    // the caches or the map.
    userDataDidChange();
    return true;
}

bool WaypointExchange::importItem(const NSData* item, const NSString* withID, Ref<NSString>* resultLog)
{
    if (!item || !withID) {
        say(resultLog, "Invalid file.");
        return false;
    }
    const std::string name = withID->text();
    // Tested before the extension, so a backup named "UserWaypointsbackup.gpx" is still restored
    // as a backup.
    if (VirtualFileName::baseName(name) == kBackupBaseName)
        return importBackup(item, resultLog);
    // The length test comes first because size() - 3 would wrap around for a shorter name such as
    // "a".
    if (name.size() >= 3 && (name.compare(name.size() - 3, 3, "gpx") == 0 || name.compare(name.size() - 3, 3, "GPX") == 0))
        return importGPX(item, resultLog);
    // The extension is cut before the escapes are resolved: "my%20file%2e2.waypoints" becomes the
    // tag "my file.2", its escaped dot not taken for the start of an extension.
    return importTable(item, VirtualFileName::unescaped(VirtualFileName::baseName(name)), resultLog);
}

bool WaypointExchange::importBackup(const NSData* item, Ref<NSString>* resultLog)
{
    // The upload is checked before it replaces the backup, so a file that is
    // no waypoint database changes neither the backup nor the user database.
    const std::string received = DeviceHome::temporaryPath() + "/" + kBackupBaseName + ".received";
    const bool isDatabase =
        item->writeToFile(received, 0600, nullptr) && WaypointDatabaseRestore::isWaypointDatabaseFile(received);
    // The stored backup is overwritten only after the check has passed, and it must be in place
    // before restoreUserWaypoints, which reads it from there.
    const bool kept = isDatabase && item->writeToFile(WaypointDatabases::backupFilePath(), 0644, nullptr);
    std::error_code ignored;  // a leftover in the temporary folder harms nothing
    std::filesystem::remove(received, ignored);
    if (!kept || !databases_->restoreUserWaypoints()) {
        say(resultLog, "Invalid file.");
        return false;
    }
    say(resultLog, "Your waypoints database was restored successfully !");
    userDataDidChange();
    return true;
}

bool WaypointExchange::importTable(const NSData* item, const std::string& tag, Ref<NSString>* resultLog)
{
    Ref<SQLWrapperObjC> user = databases_->userDatabase();
    // A connection of the import's own: the shared one's other users stay
    // out of its transaction.
    Ref<SQLWrapperObjC> own = user ? SQLWrapperObjC::createSQLWrapperForEditableDabaseAtPath(user->dbPath()) : nullptr;
    // The length is passed explicitly, so a zero byte in the upload does not cut the text short.
    const WaypointTableFile::ImportOutcome outcome = WaypointTableFile::importText(
        own.get(), std::string(static_cast<const char*>(item->bytes()), item->length()), tag);
    // Closed before the runway fix below, which works through the databases' own connections.
    if (own)
        own->closeDB();
    if (!outcome.imported) {
        say(resultLog, outcome.message);
        return false;
    }
    // New runways can change which one is an airport's main runway. This runs before
    // userDataDidChange, so the map's next search finds the corrected orientation.
    for (const std::string& airport : outcome.runwayAirports)
        databases_->fixRunwayOrientationForAirportID(airport);
    userDataDidChange();
    return true;
}

bool WaypointExchange::importGPX(const NSData* item, Ref<NSString>* resultLog)
{
    const std::optional<std::vector<GPXWaypointReader::Point>> points = GPXWaypointReader::read(item);
    // No value means an unreadable document. A readable one without waypoints gives an empty list
    // and counts as a successful import.
    if (!points) {
        say(resultLog, "Invalid GPX file.");
        return false;
    }
    for (const GPXWaypointReader::Point& point : *points) {
        const std::string label = point.name.value_or("");
        const std::optional<double> longitude = WaypointTableFile::finiteNumber(point.longitude);
        const std::optional<double> latitude = WaypointTableFile::finiteNumber(point.latitude);
        // The limits themselves are accepted: 180 and -90 pass, -180.5 and 91 do not. The finite
        // check is needed as well, since NaN compares false with any limit.
        if (!longitude || !latitude || std::fabs(*longitude) > 180 || std::fabs(*latitude) > 90) {
            Diagnostics::report(Diagnostics::Level::warning, kLogArea, "Invalid coordinates, ignored waypoint " + label);
            continue;
        }
        // Points stored earlier from the same file count as known too, so two points about 11 m
        // apart leave one row.
        if (databases_->findWaypointAtLon(*longitude, *latitude, kSamePlaceMetres)) {
            Diagnostics::report(Diagnostics::Level::info, kLogArea, "Already in DB, Ignored waypoint " + label);
            continue;
        }
        if (label.empty()) {
            Diagnostics::report(Diagnostics::Level::info, kLogArea, "No name found, Ignored waypoint " + label);
            continue;
        }
        Ref<NSMutableDictionary> record = NSMutableDictionary::dictionaryWithCapacity(20);
        const std::string desc = point.desc.value_or(""), sym = point.sym.value_or("");
        const bool airport = sym == "Airport";
        WaypointRecord::setDouble(record.get(), "waypoint_type", airport ? 1 : 3);
        // An airport is named by its description alone. Other points get description, space and
        // symbol, the space staying when either is empty: "Below" without a symbol is stored as
        // "Below ".
        WaypointRecord::setText(record.get(), "waypoint_name", airport ? desc : desc + " " + sym);
        WaypointRecord::setDouble(record.get(), "waypoint_longitude", *longitude);
        WaypointRecord::setDouble(record.get(), "waypoint_latitude", *latitude);
        const std::optional<double> metres = WaypointTableFile::finiteNumber(point.ele.value_or(""));
        // A missing or unreadable elevation becomes 0 and does not cost the point its place.
        WaypointRecord::setDouble(record.get(), "waypoint_elevation", metres ? *metres * kFeetPerMetre : 0);
        WaypointRecord::setText(record.get(), "waypoint_id", label);
        // The store's answer is dropped on purpose of the loop: one point it refuses does not stop
        // the rest.
        static_cast<void>(store_->addWaypoint(record.get()));
    }
    // Called once after the loop instead of per point, so a long file sets off a single map
    // search.
    userDataDidChange();
    return true;
}

void WaypointExchange::userDataDidChange()
{
    // The caches must go first, or the map's search could be answered from the old rows.
    databases_->userDatabaseDidChange();
    // Captures nothing and asks for the shared map when it runs, so it may wait in the main loop
    // longer than this exchange lives.
    const auto lookAgain = [] { MovingMapWaypoints::shared()->findNearbyWaypoints(); };
    if (NSThread::isMainThread())
        lookAgain();
    else
        NSRunLoop::performOnMainThread(lookAgain, false);
}
