/*
 * Keeps the waypoints a user has entered, as database rows marked custom=1 or, in the older form,
 * as one property list per country, and shows them in a table grouped by country. loadWaypoints
 * and loadLegacyWaypoints fill two members that belong together: waypoints_ maps a country to its
 * records, and countries_ gives the order of the table sections with the "kNewWP" entry in front.
 * Table callbacks, searches and nearby lookups read this copy in memory, while addWaypoint and
 * removeWaypoint change the database in a transaction under saveLock_. Those two leave the lists
 * alone, so a new record shows up after the next loadWaypoints. Deleted runways and frequencies
 * are queued first and leave the database with the next successful addWaypoint.
 */
#include "app/aerodata/CustomWaypointsController.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "app/aerodata/AirfieldCell.h"
#include "app/aerodata/MovingMapWaypoints.h"
#include "app/aerodata/WaypointDatabases.h"
#include "app/aerodata/WaypointRecord.h"
#include "app/common/Units.h"
#include "pelindor/aerodata/GeoUtilities.h"
#include "pelindor/aerodata/WaypointTypes.h"
#include "platform/diagnostics/Diagnostics.h"
#include "platform/foundation/DeviceHome.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/foundation/NSThread.h"
#include "platform/foundation/NSString.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UITabBarItem.h"
#include "platform/ui/UIWindow.h"
#include "qlx/localisation/BaseLocalizationManager.h"

namespace {

std::string localized(const char* key) { return localizedNSString(nsString(key).get())->text(); }

// The cast is unchecked: the array must hold mutable dictionaries and the index must be in range.
// The returned pointer is borrowed, so the array has to keep the row alive while it is used.
NSMutableDictionary* rowAt(const NSArray* rows, std::size_t index)
{
    return static_cast<NSMutableDictionary*>(rows->objectAtIndex(index).get());
}

// "%f" writes six digits after the point, so 8.5 becomes "8.500000". A sixth decimal of a degree
// is about a tenth of a metre on the ground.
std::string sixDecimals(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

// Null when the key is absent or holds something other than an array, so callers test the result
// before looping. The list still belongs to the record and must not be used after the record drops
// it.
const NSArray* listOf(const NSDictionary* record, const char* key)
{
    Ref<NSObject> value = record->objectForKey(nsString(key).get());
    return dynamic_cast<const NSArray*>(value.get());
}

// The country a record is filed under: "kNotSet" when it has none.
std::string countryOf(const NSDictionary* record)
{
    const std::string country = WaypointRecord::text(record, "waypoint_country");
    return country.empty() ? localized("kNotSet") : country;
}

// A country names its file in the folder: one that would reach elsewhere
// ("..", a slash) or cannot be a file name has none.
bool isFileName(const std::string& country)
{
    return !country.empty() && country != "." && country != ".." && country.find('/') == std::string::npos &&
           country.find('\0') == std::string::npos;
}

// Joins the parts without checking them, which is why addWaypointLegacy asks isFileName first.
// "France" gives "France.plist" in the folder, and loadLegacyWaypoints turns that file name back
// into the country.
std::string legacyFile(const std::string& country)
{
    return CustomWaypointsController::customWaypointsDirectory() + "/" + country + ".plist";
}

void reportLegacy(const std::string& message)
{
    Diagnostics::report(Diagnostics::Level::error, "app.aerodata", message);
}

Ref<NSString> localizedText(const char* key) { return localizedNSString(nsString(key).get()); }

// A static inside a function is built on first use, so a maker can be set even before main runs.
// It stays empty until setEditorMaker is called, and the row selection tests for that.
CustomWaypointsController::EditorMaker& editorMaker()
{
    static CustomWaypointsController::EditorMaker maker;
    return maker;
}

bool isTablet() { return UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad; }

// The rows of the list are as tall as the waypoint cell's two lines.
constexpr double kRowHeight = 56;

} // namespace

CustomWaypointsController* CustomWaypointsController::sharedController()
{
    // Never destroyed: imports save through it from their own threads.
    static CustomWaypointsController* const shared = [] {
        auto* store = new CustomWaypointsController(WaypointDatabases::sharedDatabases());
        // This reference is never released, so a temporary Ref such as self in addWaypoint cannot
        // bring the count to zero and destroy the store.
        store->retain();
        store->setTitle(localizedText("kCustomWaypointEditor"));
        store->tabBarItem()->setImage(UIImage::imageNamed("waypoint_r.png"));
        return store;
    }();
    return shared;
}

CustomWaypointsController::CustomWaypointsController(WaypointDatabases* owner) : owner_(owner) {}

// The result can be null, and each caller here tests it before running a statement.
Ref<SQLWrapperObjC> CustomWaypointsController::userDB() { return owner_->userDatabase(); }

// Parameters go along as text, numbers included, in the order of the ? marks in the statement.
// Rows of a SELECT are added to the given array; statements that return nothing leave it out. A
// statement without parameters gets null instead of an empty array.
bool CustomWaypointsController::run(SQLWrapperObjC* database, const std::string& sql,
                                    const std::vector<std::string>& parameters, NSMutableArray* rows)
{
    Ref<NSMutableArray> values = NSMutableArray::arrayWithCapacity(parameters.size());
    for (const std::string& parameter : parameters)
        values->addObject(nsString(parameter));
    return database->executeQuery(nsString(sql).get(), rows, parameters.empty() ? nullptr : values.get());
}

// The lists are emptied before the query, so without a database or after a failed query just the
// "kNewWP" section remains. Records are appended in query order, which makes the ORDER BY the
// order within each country, regardless of upper and lower case.
void CustomWaypointsController::loadWaypoints()
{
    countries_.clear();
    waypoints_.clear();
    Ref<SQLWrapperObjC> database = userDB();
    Ref<NSMutableArray> rows = NSMutableArray::arrayWithCapacity(64);
    if (database)
        static_cast<void>(run(database.get(),
                              "SELECT * FROM waypoints WHERE custom=1 AND user_tag=? ORDER BY waypoint_id COLLATE NOCASE;",
                              {kWaypointTag}, rows.get()));
    const std::string notSet = localized("kNotSet");
    for (std::size_t i = 0; i < rows->count(); ++i) {
        // The record is a dictionary of its own, so what is added later, such as current_distance
        // or the runway list, does not touch the query's rows.
        Ref<NSMutableDictionary> record = NSMutableDictionary::dictionaryWithDictionary(rowAt(rows.get(), i));
        // Reading each value and putting it back through the typed setter gives the records
        // numbers, in whatever form the query delivered the columns.
        for (const char* key : {"waypoint_type", "main_runway_orientation"})
            WaypointRecord::setInteger(record.get(), key, WaypointRecord::integer(record.get(), key));
        for (const char* key : {"waypoint_latitude", "waypoint_longitude"})
            WaypointRecord::setDouble(record.get(), key, WaypointRecord::number(record.get(), key));
        // Records without a country are grouped under the translated "kNotSet", the same name
        // countryOf gives them, so both ways of filing agree.
        std::string country = WaypointRecord::text(record.get(), "waypoint_country");
        if (country.empty())
            country = notSet;
        // Looking up a new country creates a null entry. That null marks the first record of a
        // country, so the name enters countries_ once however many records follow.
        auto& list = waypoints_[country];
        if (!list) {
            list = NSMutableArray::arrayWithCapacity(16);
            countries_.push_back(country);
        }
        list->addObject(record);
    }
    sortCountries();
}

// Takes the "kNewWP" entry off the front, sorts the rest and puts it back, so it can be called
// again after each added country. {"kNewWP", "Spain", "France"} becomes {"kNewWP", "France",
// "Spain"}. Section 0 of the table relies on that entry being first. The comparison is by bytes,
// so capitals sort before small letters.
void CustomWaypointsController::sortCountries()
{
    const std::string newWaypoint = localized("kNewWP");
    if (!countries_.empty() && countries_.front() == newWaypoint)
        countries_.erase(countries_.begin());
    std::sort(countries_.begin(), countries_.end());
    countries_.insert(countries_.begin(), newWaypoint);
}

std::string CustomWaypointsController::customWaypointsDirectory()
{
    return DeviceHome::documentsPath() + "/CustomWaypoints";
}

// A store separate from sharedController, so records read from files do not mix with those read
// from the database. It lives as long as the caller holds the Ref.
Ref<CustomWaypointsController> CustomWaypointsController::legacyWaypointsController(WaypointDatabases* owner)
{
    Ref<CustomWaypointsController> store = makeRef<CustomWaypointsController>(owner);
    store->loadLegacyWaypoints();
    return store;
}

void CustomWaypointsController::loadLegacyWaypoints()
{
    countries_.clear();
    waypoints_.clear();
    std::error_code error;
    // With the error code given, a missing folder yields an empty range instead of an exception,
    // and the store then holds no waypoints.
    for (const auto& entry : std::filesystem::directory_iterator(customWaypointsDirectory(), error)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".plist")
            continue;
        // An unreadable file, a broken property list and a root that is not an array all end as a
        // null records pointer, so the single test below covers the three cases.
        Ref<NSData> data = NSData::dataWithContentsOfFile(entry.path().string(), nullptr);
        Ref<NSObject> root = data ? NSPropertyListSerialization::propertyListWithData(data.get(), nullptr) : nullptr;
        auto* records = dynamic_cast<NSArray*>(root.get());
        if (!records) {
            reportLegacy("User waypoints file " + entry.path().string() + " is no list of waypoints: skipped");
            continue;
        }
        Ref<NSMutableArray> list = NSMutableArray::arrayWithCapacity(records->count());
        for (std::size_t i = 0; i < records->count(); ++i) {
            auto* stored = dynamic_cast<NSDictionary*>(records->objectAtIndex(i).get());
            if (!stored)
                continue;
            // The parsed dictionaries are copied into mutable ones because rowAt casts the list
            // entries to NSMutableDictionary without checking.
            Ref<NSMutableDictionary> record = NSMutableDictionary::dictionaryWithDictionary(stored);
            if (!WaypointRecord::has(record.get(), "waypoint_id"))
                WaypointRecord::setText(record.get(), "waypoint_id", "");
            // The runways inside a record are copied the same way, since writeRows reads them
            // through rowAt as well. Entries that are not dictionaries are dropped from the copy.
            if (const NSArray* runways = listOf(stored, "waypoint_runways")) {
                Ref<NSMutableArray> copies = NSMutableArray::arrayWithCapacity(runways->count());
                for (std::size_t r = 0; r < runways->count(); ++r) {
                    if (auto* runway = dynamic_cast<NSDictionary*>(runways->objectAtIndex(r).get()))
                        copies->addObject(NSMutableDictionary::dictionaryWithDictionary(runway));
                }
                record->setObject(copies, nsString("waypoint_runways"));
            }
            list->addObject(record);
        }
        // The file name decides the country, not the waypoint_country inside the records:
        // everything in "France.plist" is listed under "France".
        const std::string country = entry.path().stem().string();
        waypoints_[country] = list;
        countries_.push_back(country);
    }
    sortCountries();
}

// Finds the list of the record's country and, if there is none, creates it and adds the country to
// the sorted sections. The lookup can therefore change the store. The array belongs to waypoints_,
// so a caller that may erase the entry needs its own Ref.
NSMutableArray* CustomWaypointsController::countryArrayForWaypoint(const NSDictionary* record)
{
    const std::string country = countryOf(record);
    // The reference stays valid through sortCountries, which rearranges countries_ and leaves the
    // map alone.
    Ref<NSMutableArray>& list = waypoints_[country];
    if (!list) {
        list = NSMutableArray::arrayWithCapacity(16);
        countries_.push_back(country);
        sortCountries();
    }
    return list.get();
}

// Writes the whole list of one country, replacing what the file held, so the caller must pass all
// its records and not just the changed one. Records that cannot be turned into a property list are
// reported like a failed write.
bool CustomWaypointsController::writeLegacyFile(const std::string& country, const NSArray* records)
{
    Ref<NSData> data = NSPropertyListSerialization::dataWithPropertyList(records, nullptr);
    std::error_code folder;  // a folder that cannot be made fails the write
    std::filesystem::create_directories(customWaypointsDirectory(), folder);
    if (data && data->writeToFile(legacyFile(country), 0644, nullptr))
        return true;
    reportLegacy("User waypoints of " + country + " cannot be written to " + legacyFile(country));
    return false;
}

// Files a record under its country and removes it from the others. The new list is built aside and
// written to disk before the list in memory changes, so a failed write leaves the store as it was.
// The other countries are rewritten last: an interruption in between can leave the record in two
// files, but not in none.
bool CustomWaypointsController::addWaypointLegacy(NSMutableDictionary* record)
{
    const std::string country = countryOf(record);
    if (!isFileName(country)) {
        reportLegacy("User waypoint " + WaypointRecord::text(record, "waypoint_id") + ": the country \"" + country +
                     "\" cannot name a file, not saved");
        return false;
    }
    // This has to be asked before countryArrayForWaypoint, which creates the entry and would make
    // each country look old.
    const bool newCountry = waypoints_.find(country) == waypoints_.end();
    Ref<NSMutableArray> list(countryArrayForWaypoint(record));
    Ref<NSMutableArray> filed = NSMutableArray::arrayWithCapacity(list->count() + 1);
    // An entry equal to the record is left out and the record is added once afterwards, so saving
    // it again does not double it.
    for (std::size_t i = 0; i < list->count(); ++i) {
        if (!list->objectAtIndex(i)->isEqual(record))
            filed->addObject(list->objectAtIndex(i));
    }
    filed->addObject(Ref<NSObject>(record));
    // Orders by the bytes of the identifier, so "EDDF" comes before "LFPG" and capitals before
    // small letters, unlike the NOCASE order of loadWaypoints.
    filed->sortUsingComparator([](const NSObject* a, const NSObject* b) {
        return WaypointRecord::text(static_cast<const NSDictionary*>(a), "waypoint_id") <
               WaypointRecord::text(static_cast<const NSDictionary*>(b), "waypoint_id");
    });
    if (!writeLegacyFile(country, filed.get())) {
        // Takes back the country that countryArrayForWaypoint has just added. A country that
        // existed before keeps its entry and its old list.
        if (newCountry) {
            countries_.erase(std::find(countries_.begin(), countries_.end(), country));
            waypoints_.erase(country);
        }
        return false;
    }
    // The existing array is refilled instead of exchanged, so a pointer handed out by
    // countryArrayForWaypoint keeps showing the current list.
    list->removeAllObjects();
    for (std::size_t i = 0; i < filed->count(); ++i)
        list->addObject(filed->objectAtIndex(i));
    // The record leaves every other country; their files follow, so it is
    // never read back twice.
    for (auto& [name, other] : waypoints_) {
        if (other == list)
            continue;
        bool left = false;
        // Counts down because a removal shifts the later entries forward. With three entries i
        // runs 2, 1, 0, and an empty list is skipped without the unsigned index wrapping.
        for (std::size_t i = other->count(); i-- > 0;) {
            if (other->objectAtIndex(i)->isEqual(record)) {
                other->removeObjectAtIndex(i);
                left = true;
            }
        }
        // A list that has become empty is not written, as the next loop deletes its file.
        if (left && other->count() > 0)
            static_cast<void>(writeLegacyFile(name, other.get()));
    }
    // An empty list has no file to keep, so both file and section go. The test against end()
    // guards the erase, which needs a valid position. The loop runs over the map while it changes
    // countries_, so no map entry may be erased here.
    for (auto& [name, other] : waypoints_) {
        auto listed = std::find(countries_.begin(), countries_.end(), name);
        if (other->count() > 0 || listed == countries_.end())
            continue;
        std::error_code ignored;  // a file already gone is what is wanted
        std::filesystem::remove(legacyFile(name), ignored);
        countries_.erase(listed);
    }
    MovingMapWaypoints::shared()->findNearbyWaypoints();
    return true;
}

// Replaces the record's runway list with the stored rows, matched by identifier and not by row id.
// The query does not ask for custom=1, so runways without that mark come along too. If the query
// fails the record keeps the list it had.
void CustomWaypointsController::loadWaypointRunways(NSMutableDictionary* record)
{
    Ref<SQLWrapperObjC> database = userDB();
    Ref<NSMutableArray> rows = NSMutableArray::arrayWithCapacity(4);
    if (database && run(database.get(), "SELECT * FROM runways WHERE waypoint_id=?;",
                        {WaypointRecord::text(record, "waypoint_id")}, rows.get()))
        record->setObject(rows, nsString("waypoint_runways"));
}

// The key "Frequencies" is the one writeRows reads back. Rows loaded here carry their id, which
// makes writeRows update them instead of inserting them again.
void CustomWaypointsController::loadWaypointFrequencies(NSMutableDictionary* record)
{
    Ref<SQLWrapperObjC> database = userDB();
    Ref<NSMutableArray> rows = NSMutableArray::arrayWithCapacity(4);
    if (database && run(database.get(), "SELECT * FROM airports_frequencies WHERE waypoint_id=?;",
                        {WaypointRecord::text(record, "waypoint_id")}, rows.get()))
        record->setObject(rows, nsString("Frequencies"));
}

// Gives one more than the largest id, but at least kFirstId: a table whose ids are all lower
// yields kFirstId, and one that ends at kFirstId + 4 yields kFirstId + 5. The id is not reserved,
// so it must be used inside the transaction before the next one is asked for.
long long CustomWaypointsController::newId(SQLWrapperObjC* database, const char* table)
{
    // An empty table still answers max(id) with one row holding null, so counting the rows is not
    // enough and the value itself is tested.
    Ref<NSMutableArray> rows = NSMutableArray::arrayWithCapacity(1);
    // The table is one of the store's three names, never outside text.
    if (!run(database, std::string("SELECT max(id) AS largest FROM ") + table + ";", {}, rows.get()) ||
        rows->count() == 0 || !WaypointRecord::has(rowAt(rows.get(), 0), "largest"))
        return kFirstId;
    const long long largest = WaypointRecord::integer(rowAt(rows.get(), 0), "largest");
    return largest >= kFirstId ? largest + 1 : kFirstId;
}

// Does the writing inside the transaction that addWaypoint opens: queued deletions, then
// frequencies, runways and the waypoint itself. It stops at the first failure and leaves the
// rollback to the caller. saveLock_ must be held, because the queues are read here. rowId counts
// only when the result is true.
bool CustomWaypointsController::writeRows(SQLWrapperObjC* database, NSMutableDictionary* record, std::string& rowId)
{
    const std::string identifier = WaypointRecord::text(record, "waypoint_id");
    // The custom=1 condition protects rows without that mark, even when their id has been queued.
    for (const std::string& id : pendingRunwayDeletions_) {
        if (!run(database, "DELETE FROM runways WHERE id=? AND custom=1;", {id}))
            return false;
    }
    for (const std::string& id : pendingFrequencyDeletions_) {
        if (!run(database, "DELETE FROM airports_frequencies WHERE id=? AND custom=1;", {id}))
            return false;
    }
    // A record whose frequencies were never loaded has no list, and its stored rows then stay
    // untouched. Leaving a row out of the list does not delete it either; that takes
    // deleteFrequency.
    const NSArray* frequencies = listOf(record, "Frequencies");
    for (std::size_t i = 0; frequencies && i < frequencies->count(); ++i) {
        const NSDictionary* f = rowAt(frequencies, i);
        const std::vector<std::string> values = {WaypointRecord::text(f, "type"), identifier,
                                                 WaypointRecord::text(f, "description"),
                                                 WaypointRecord::text(f, "frequency_mhz")};
        // An id in the row means it is already stored and gets updated. Without one it is
        // inserted, and newId is asked right before each insert: ids fetched ahead for two rows
        // would be equal, since the table would not have grown in between.
        const bool written =
            WaypointRecord::has(f, "id")
                ? run(database,
                      "UPDATE airports_frequencies SET type=?,waypoint_id=?,description=?,frequency_mhz=? WHERE id=?",
                      {values[0], values[1], values[2], values[3], WaypointRecord::text(f, "id")})
                : run(database,
                      "INSERT INTO airports_frequencies (id,waypoint_id,type,description,frequency_mhz,user_tag,custom) "
                      "values(?,?,?,?,?,?,1);",
                      {std::to_string(newId(database, "airports_frequencies")), identifier, values[0], values[2],
                       values[3], kFrequencyTag});
        if (!written)
            return false;
    }
    const NSArray* runways = listOf(record, "waypoint_runways");
    for (std::size_t i = 0; runways && i < runways->count(); ++i) {
        const NSDictionary* r = rowAt(runways, i);
        const std::string designator = WaypointRecord::text(r, "rw_id");
        // The designator is the heading in tens of degrees, so "27" is stored with an orientation
        // of 270. The text itself is kept unchanged in rw_id.
        const std::string orientation = std::to_string(WaypointRecord::integer(r, "rw_id") * 10);
        const std::string width = std::to_string(WaypointRecord::integer(r, "wid_ft"));
        const std::string length = std::to_string(WaypointRecord::integer(r, "len_ft"));
        const std::string surface = std::to_string(WaypointRecord::integer(r, "sfc_ty"));
        const bool written =
            WaypointRecord::has(r, "id")
                ? run(database,
                      "UPDATE runways SET waypoint_id=?,rw_id=?,rw_orientation=?,wid_ft=?,len_ft=?,sfc_ty=? WHERE id=?",
                      {identifier, designator, orientation, width, length, surface, WaypointRecord::text(r, "id")})
                : run(database,
                      "INSERT INTO runways (id,waypoint_id,rw_id,rw_orientation,wid_ft,len_ft,sfc_ty,user_tag,custom) "
                      "values(?,?,?,?,?,?,?,?,1);",
                      {std::to_string(newId(database, "runways")), identifier, designator, orientation, width, length,
                       surface, kRunwayTag});
        if (!written)
            return false;
    }

    // The statements list longitude before latitude, while geoIndexForPosition takes latitude
    // first. The index is derived from these same two numbers, so a moved waypoint gets a new
    // index with each save.
    const double latitude = WaypointRecord::number(record, "waypoint_latitude");
    const double longitude = WaypointRecord::number(record, "waypoint_longitude");
    std::string country = WaypointRecord::has(record, "waypoint_country")
                              ? WaypointRecord::text(record, "waypoint_country")
                              : localized("kNotSet");
    // The order must match the columns of both statements below. The update adds the row id at the
    // end for its WHERE, making 13 values; the insert puts the new id in front and the tag at the
    // end, making 14. A new column has to be added here and in both statements at the same
    // position.
    const std::vector<std::string> values = {
        identifier,
        WaypointRecord::text(record, "waypoint_name"),
        std::to_string(WaypointRecord::integer(record, "waypoint_type")),
        sixDecimals(longitude),
        sixDecimals(latitude),
        sixDecimals(WaypointRecord::number(record, "waypoint_elevation")),
        country,
        WaypointRecord::text(record, "waypoint_state"),
        WaypointRecord::text(record, "waypoint_channel"),
        WaypointRecord::text(record, "waypoint_frequency"),
        std::to_string(WaypointRecord::integer(record, "main_runway_orientation")),
        std::to_string(geoIndexForPosition(latitude, longitude)),
    };
    if (WaypointRecord::has(record, "id")) {
        rowId = WaypointRecord::text(record, "id");
        std::vector<std::string> update = values;
        update.push_back(rowId);
        return run(database,
                   "UPDATE waypoints SET waypoint_id=?,waypoint_name=?,waypoint_type=?,waypoint_longitude=?,"
                   "waypoint_latitude=?,waypoint_elevation=?,waypoint_country=?,waypoint_state=?,waypoint_channel=?,"
                   "waypoint_frequency=?,main_runway_orientation=?,geoindex=? WHERE id=?",
                   update);
    }
    rowId = std::to_string(newId(database, "waypoints"));
    std::vector<std::string> insert = {rowId};
    insert.insert(insert.end(), values.begin(), values.end());
    insert.push_back(kWaypointTag);
    return run(database,
               "INSERT INTO waypoints (id,waypoint_id,waypoint_name,waypoint_type,waypoint_longitude,waypoint_latitude,"
               "waypoint_elevation,waypoint_country,waypoint_state,waypoint_channel,waypoint_frequency,"
               "main_runway_orientation,geoindex,user_tag,custom) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,1);",
               insert);
}

// Saves a waypoint with its runways and frequencies in one transaction and returns the id of its
// row, or null when nothing was stored. An empty identifier or missing coordinates are turned down
// before the database is touched.
Ref<NSString> CustomWaypointsController::addWaypoint(NSMutableDictionary* record)
{
    if (WaypointRecord::text(record, "waypoint_id").empty())
        return nullptr;
    if (!WaypointRecord::has(record, "waypoint_latitude") || !WaypointRecord::has(record, "waypoint_longitude")) {
        NSLog("User waypoint %s has no coordinates: not saved", WaypointRecord::text(record, "waypoint_id").c_str());
        return nullptr;
    }
    Ref<SQLWrapperObjC> database = userDB();
    if (!database)
        return nullptr;
    // Held until the method returns, so also while the owner is told and the table reloads.
    // Nothing called from there may take saveLock_ again, as std::mutex cannot be locked twice by
    // one thread.
    std::lock_guard<std::mutex> guard(saveLock_);
    std::string rowId;
    // BEGIN IMMEDIATE takes the write lock at the start, so no other connection can insert between
    // newId's query and the insert that uses the id. The chain stops at the first failing step,
    // and a failed COMMIT is rolled back as well.
    const bool saved = run(database.get(), "BEGIN IMMEDIATE;", {}) && writeRows(database.get(), record, rowId) &&
                       run(database.get(), "COMMIT;", {});
    if (!saved) {
        static_cast<void>(run(database.get(), "ROLLBACK;", {}));
        return nullptr;
    }
    // The queues are emptied after the commit, not before, so a failed save keeps the deletions
    // for the next try.
    pendingRunwayDeletions_.clear();
    pendingFrequencyDeletions_.clear();
    owner_->userDatabaseDidChange();
    // Imports save from their own threads; the table is the main thread's.
    Ref<CustomWaypointsController> self(this);
    // The captured Ref keeps the controller alive until the main thread gets to the call. The
    // table is tested at that time because viewDidUnload may have dropped it. This redraws the
    // lists as they are and does not read the database.
    auto reload = [self] {
        if (self->customWaypointsTable_)
            self->customWaypointsTable_->reloadData();
    };
    if (NSThread::isMainThread())
        reload();
    else
        NSRunLoop::performOnMainThread(reload, false);
    return nsString(rowId);
}

// Deletes the waypoint row first, because the NOT EXISTS conditions must no longer see it. With
// two user waypoints called "HOME", removing one keeps the runways and frequencies they share by
// identifier, and removing the second deletes them. An id that matches no row is not an error. The
// caller takes the record out of the lists.
bool CustomWaypointsController::removeWaypoint(const std::string& rowId, const std::string& identifier)
{
    Ref<SQLWrapperObjC> database = userDB();
    if (!database)
        return false;
    std::lock_guard<std::mutex> guard(saveLock_);
    const bool removed =
        run(database.get(), "BEGIN IMMEDIATE;", {}) && run(database.get(), "DELETE FROM waypoints WHERE id=?;", {rowId}) &&
        // Another user waypoint of the same identifier keeps the lists.
        run(database.get(),
            "DELETE FROM runways WHERE waypoint_id=? AND custom=1 AND user_tag=? AND NOT EXISTS "
            "(SELECT 1 FROM waypoints WHERE waypoint_id=? AND custom=1);",
            {identifier, kRunwayTag, identifier}) &&
        run(database.get(),
            "DELETE FROM airports_frequencies WHERE waypoint_id=? AND custom=1 AND user_tag=? AND NOT EXISTS "
            "(SELECT 1 FROM waypoints WHERE waypoint_id=? AND custom=1);",
            {identifier, kFrequencyTag, identifier}) &&
        run(database.get(), "COMMIT;", {});
    if (!removed)
        static_cast<void>(run(database.get(), "ROLLBACK;", {}));
    owner_->userDatabaseDidChange();
    return removed;
}

// The row stays in the database until the next addWaypoint commits. The lock is needed because an
// import may be working through the queue on another thread.
void CustomWaypointsController::deleteRunway(const std::string& rowId)
{
    std::lock_guard<std::mutex> guard(saveLock_);
    pendingRunwayDeletions_.push_back(rowId);
}

void CustomWaypointsController::deleteFrequency(const std::string& rowId)
{
    std::lock_guard<std::mutex> guard(saveLock_);
    pendingFrequencyDeletions_.push_back(rowId);
}

// For editing that ends without a save. The queues are not tied to one waypoint, so whatever is
// left in them is carried out by the next addWaypoint, whichever record that saves.
void CustomWaypointsController::discardPendingDeletions()
{
    std::lock_guard<std::mutex> guard(saveLock_);
    pendingRunwayDeletions_.clear();
    pendingFrequencyDeletions_.clear();
}

// Tells whether the identifier is free for this record among the user waypoints. A record with id
// 12 may keep "HOME" if the one row found is 12, but not if row 15 has it too; a new record
// without an id is refused by any match. If the database cannot be asked, the identifier counts as
// free.
bool CustomWaypointsController::validateWaypoint(const NSDictionary* record, const std::string& identifier)
{
    Ref<SQLWrapperObjC> database = userDB();
    Ref<NSMutableArray> rows = NSMutableArray::arrayWithCapacity(2);
    if (!database || !run(database.get(), "SELECT id FROM waypoints WHERE custom=1 AND waypoint_id=?;", {identifier},
                          rows.get()))
        return true;
    const bool hasId = WaypointRecord::has(record, "id");
    const std::string ownId = WaypointRecord::text(record, "id");
    for (std::size_t i = 0; i < rows->count(); ++i) {
        if (!hasId || WaypointRecord::text(rowAt(rows.get(), i), "id") != ownId)
            return false;
    }
    return true;
}

// Visits the records in section order. The "kNewWP" entry has no list in the map; find skips it,
// where operator[] would create a null entry. The visitor may change a record but must not add or
// remove records or countries.
void CustomWaypointsController::forEachRecord(const std::function<void(NSMutableDictionary*)>& visit)
{
    for (const std::string& country : countries_) {
        auto list = waypoints_.find(country);
        for (std::size_t i = 0; list != waypoints_.end() && i < list->second->count(); ++i)
            visit(rowAt(list->second.get(), i));
    }
}

// Searching backwards from position 0 tests the start of the text alone, so "ED" finds "EDDF" but
// not "LFED". Case matters, and an empty prefix matches each record.
void CustomWaypointsController::searchWaypoint(const std::string& prefix, NSMutableArray* result)
{
    forEachRecord([&](NSMutableDictionary* record) {
        if (WaypointRecord::text(record, "waypoint_id").rfind(prefix, 0) == 0)
            result->addObject(Ref<NSObject>(record));
    });
}

// The distance is kept in the record as current_distance and computed again just when it is
// missing or forceUpdate is set. A caller whose position has changed must therefore pass true, or
// the old distances are compared. A record exactly at the limit is left out.
void CustomWaypointsController::addNearbyWaypoints(NSMutableArray* result, double longitude, double latitude,
                                                   double radius, bool forceUpdate)
{
    // distanceFactor converts the radius to the unit in which the distances are compared.
    const double limit = radius * Units::sharedUnits().distanceFactor();
    forEachRecord([&](NSMutableDictionary* record) {
        if (forceUpdate || !WaypointRecord::has(record, "current_distance"))
            WaypointRecord::setDouble(record, "current_distance",
                                      GeoUtilities::distanceBetween(latitude, longitude,
                                                                    WaypointRecord::number(record, "waypoint_latitude"),
                                                                    WaypointRecord::number(record, "waypoint_longitude")));
        if (WaypointRecord::number(record, "current_distance") < limit)
            result->addObject(Ref<NSObject>(record));
    });
}

// ---- the user waypoints screen ----------------------------------------------

void CustomWaypointsController::setEditorMaker(EditorMaker maker) { editorMaker() = std::move(maker); }

// The member holds the table in addition to the view, for reloading and editing, which is why
// viewDidUnload has to clear it separately.
void CustomWaypointsController::loadView()
{
    customWaypointsTable_ = makeRef<UITableView>(CGRectMake(0, 0, 320, 416), UITableViewStylePlain);
    customWaypointsTable_->setRowHeight(kRowHeight);
    customWaypointsTable_->setDataSource(this);
    customWaypointsTable_->setDelegate(this);
    setView(customWaypointsTable_);
}

void CustomWaypointsController::viewDidLoad()
{
    showEditButton();
    if (isTablet())
        setContentSizeForViewInPopover(CGSizeMake(320, 480));
}

void CustomWaypointsController::showEditButton()
{
    // The button belongs to this controller's own navigation item, so a plain pointer is enough; a
    // Ref would make controller and button hold each other.
    navigationItem()->setRightBarButtonItem(
        UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItemEdit, [this](UIBarButtonItem*) { editTable(); }));
}

// Reads the database each time the screen appears, so changes saved in the pushed editor are in
// the list on return.
void CustomWaypointsController::viewDidAppear(bool)
{
    loadWaypoints();
    customWaypointsTable_->reloadData();
}

// Drops the table together with the lists it shows. viewDidAppear reads them again after the view
// has been rebuilt.
void CustomWaypointsController::viewDidUnload()
{
    customWaypointsTable_ = nullptr;
    navigationItem()->setRightBarButtonItem(nullptr);
    countries_.clear();
    waypoints_.clear();
}

bool CustomWaypointsController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const
{
    return isTablet() || orientation == UIInterfaceOrientationPortrait;
}

// Null stands for the add row in section 0 and for positions outside the lists. Section 1, row 2
// is the third record of countries_[1]. The pointer is borrowed from the list, so callers that go
// on to change the lists or pass the record on take a Ref.
NSMutableDictionary* CustomWaypointsController::recordAt(const NSIndexPath* indexPath) const
{
    const long section = indexPath->section(), row = indexPath->row();
    if (section < 1 || section >= static_cast<long>(countries_.size()))
        return nullptr;
    auto list = waypoints_.find(countries_[static_cast<std::size_t>(section)]);
    if (list == waypoints_.end() || row < 0 || row >= static_cast<long>(list->second->count()))
        return nullptr;
    return rowAt(list->second.get(), static_cast<std::size_t>(row));
}

long CustomWaypointsController::numberOfSectionsInTableView(UITableView*)
{
    return static_cast<long>(countries_.size());
}

long CustomWaypointsController::tableView_numberOfRowsInSection(UITableView*, long section)
{
    // The add row is not a record and has no list to count, so it is answered before the lookup.
    if (section == 0)
        return 1;
    if (section < 0 || section >= static_cast<long>(countries_.size()))
        return 0;
    auto list = waypoints_.find(countries_[static_cast<std::size_t>(section)]);
    return list == waypoints_.end() ? 0 : static_cast<long>(list->second->count());
}

Ref<NSString> CustomWaypointsController::tableView_titleForHeaderInSection(UITableView*, long section)
{
    if (section < 0 || section >= static_cast<long>(countries_.size()))
        return nullptr;
    return nsString(countries_[static_cast<std::size_t>(section)]);
}

Ref<UITableViewCell> CustomWaypointsController::tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                              NSIndexPath* indexPath)
{
    NSMutableDictionary* record = recordAt(indexPath);
    if (!record) {
        Ref<UITableViewCell> cell = tableView->dequeueReusableCellWithIdentifier("addCell");
        if (!cell) {
            cell = makeRef<UITableViewCell>(UITableViewCellStyleDefault, "addCell");
            cell->textLabel()->setFont(UIFont::boldSystemFontOfSize(22));
            cell->textLabel()->setTextColor(UIColor::colorWithRed(0, 0.25, 0.5, 1));
            cell->imageView()->setImage(UIImage::imageNamed("plusgreen.png"));
            cell->setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
        }
        cell->textLabel()->setText(localizedText("kAddNewWP"));
        return cell;
    }
    // Airfields get their runways from the database each time their cell is built, also while
    // scrolling, so the record holds the current list when the cell is filled.
    const bool airfield = WaypointRecord::integer(record, "waypoint_type") == WaypointTypeAerodrome;
    if (airfield)
        loadWaypointRunways(record);
    // Two reuse names keep the cell classes apart, so a plain waypoint cell is not handed out for
    // an airfield. The cast below gives null when no cell is waiting, and a new one is made.
    const char* identifier = airfield ? "airfieldCell" : "waypointCell";
    Ref<WaypointCell> cell(dynamic_cast<WaypointCell*>(tableView->dequeueReusableCellWithIdentifier(identifier).get()));
    if (!cell) {
        cell = airfield ? Ref<WaypointCell>(makeRef<AirfieldCell>(UITableViewCellStyleDefault, identifier))
                        : makeRef<WaypointCell>(UITableViewCellStyleDefault, identifier);
        cell->makeLightStyle();
    }
    cell->icon()->setContentMode(UIViewContentModeScaleAspectFit);
    // Outside the creation branch because a reused cell still shows the record it had before.
    cell->updateWithWaypoint(record, WaypointCell::types().get());
    cell->setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
    return cell;
}

void CustomWaypointsController::tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath)
{
    // The Ref keeps the record alive for the editor even if loadWaypoints empties the lists
    // meanwhile. A new record gets no id, and that is how writeRows knows to insert it.
    Ref<NSMutableDictionary> record(recordAt(indexPath));
    if (!record) {
        record = NSMutableDictionary::dictionaryWithCapacity(8);
        WaypointRecord::setText(record.get(), "waypoint_id", "");
    } else {
        loadWaypointRunways(record.get());
        loadWaypointFrequencies(record.get());
    }
    UINavigationController* navigation = navigationController();
    // Once an editor has been pushed this controller is no longer on top, so a second quick tap
    // does not open another one.
    if (editorMaker() && navigation && navigation->topViewController() == this) {
        if (Ref<UIViewController> editor = editorMaker()(record))
            navigation->pushViewController(editor, true);
    }
    tableView->deselectRowAtIndexPath(indexPath, true);
}

UITableViewCellEditingStyle CustomWaypointsController::tableView_editingStyleForRowAtIndexPath(UITableView*,
                                                                                              NSIndexPath* indexPath)
{
    return indexPath->section() == 0 ? UITableViewCellEditingStyleNone : UITableViewCellEditingStyleDelete;
}

void CustomWaypointsController::tableView_commitEditingStyle(UITableView* tableView, UITableViewCellEditingStyle style,
                                                             NSIndexPath* indexPath)
{
    // A record found here proves that section and row are within the lists, which the unchecked
    // indexing further down relies on. The lists must therefore not be reloaded between this
    // lookup and the removal of the row.
    Ref<NSMutableDictionary> record(recordAt(indexPath));
    if (style != UITableViewCellEditingStyleDelete || !record)
        return;
    if (!removeWaypoint(WaypointRecord::text(record.get(), "id"), WaypointRecord::text(record.get(), "waypoint_id")))
        return;  // still stored: the row stays
    // The section stays, possibly empty, until the list is read again.
    waypoints_[countries_[static_cast<std::size_t>(indexPath->section())]]->removeObjectAtIndex(
        static_cast<std::size_t>(indexPath->row()));
    tableView->reloadData();
    MovingMapWaypoints::shared()->findNearbyWaypoints();
}

// Serves both the Edit and the Done button and decides by the state of the table: while editing it
// ends that and brings the Edit button back, otherwise it opens the menu of choices.
void CustomWaypointsController::editTable()
{
    if (customWaypointsTable_ && customWaypointsTable_->isEditing()) {
        customWaypointsTable_->setEditing(false, true);
        showEditButton();
        return;
    }
    Ref<UIActionSheet> sheet = makeRef<UIActionSheet>(
        localizedText("kSelectAnOption"), this, localizedText("cancel"), localizedText("kRemoveWaypoints"),
        std::vector<Ref<NSString>> {localizedText("kBackupWaypoints"), localizedText("kRestoreWaypoints")});
    // The view may not be in a window or have a parent yet, in which case the sheet is shown in
    // the controller's own view.
    UIView* host = isTablet() ? view()->superview() : UIApplication::sharedApplication()->keyWindow();
    sheet->showInView(host ? host : view());
}

void CustomWaypointsController::actionSheet_clickedButtonAtIndex(UIActionSheet* actionSheet, long buttonIndex)
{
    if (buttonIndex == actionSheet->cancelButtonIndex())
        return;
    // The sheet numbers the destructive button 0 and the other buttons from 1 in the order
    // editTable lists them, so a change there must be matched here. Case 0 deletes nothing itself;
    // it turns on editing, where rows are removed one by one.
    switch (buttonIndex) {
    case 0:
        customWaypointsTable_->setEditing(true, true);
        navigationItem()->setRightBarButtonItem(
            UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItemDone, [this](UIBarButtonItem*) { editTable(); }));
        break;
    case 1:
        owner_->backupUserWaypoints();
        makeRef<UIAlertView>(localizedText("kBackupComplete"), localizedText("kBackupCompleteInfo"), nullptr,
                             localizedText("ok"), std::vector<Ref<NSString>> {})
            ->show();
        break;
    case 2:
        // This alert has the controller as its delegate because its answer matters: the
        // replacement starts in alertView_clickedButtonAtIndex and not here.
        makeRef<UIAlertView>(localizedText("kWarning"), localizedText("kWaypointReplaceWarning"), this,
                             localizedText("cancel"), std::vector<Ref<NSString>> {localizedText("kReplace")})
            ->show();
        break;
    default:
        break;
    }
}

void CustomWaypointsController::alertView_clickedButtonAtIndex(UIAlertView*, long buttonIndex)
{
    // Index 0 is the cancel button, so 1 is "kReplace".
    if (buttonIndex == 1)
        restoreFromBackup();
}

void CustomWaypointsController::restoreFromBackup()
{
    // The owner reports why; the user hears that nothing was replaced.
    if (!owner_->restoreUserWaypoints())
        makeRef<UIAlertView>(localizedText("kWarning"), localizedText("kRestoreFailed"), nullptr, localizedText("ok"),
                             std::vector<Ref<NSString>> {})
            ->show();
    // Runs after a failed restore as well, so lists, table and map show what the database holds in
    // either case.
    loadWaypoints();
    if (customWaypointsTable_)
        customWaypointsTable_->reloadData();
    MovingMapWaypoints::shared()->findNearbyWaypoints();
}
