#include "app/navplan/LogsController.h"

#include <charconv>
#include <cmath>
#include <iterator>

#include "app/navplan/FlightLogValues.h"
#include "platform/foundation/CivilTime.h"
#include "platform/foundation/Diagnostics.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/NSPropertyListSerialization.h"

namespace {

using V = FlightLogValues;

constexpr const char* kArea = "app.navplan";
constexpr const char* kTimes[] = {"blockOffDate", "takeOffDate", "landingDate", "blockOnDate"};

// The keys of records and rows, made once: a logbook of thousands of rows
// would otherwise make the same key strings anew for every row.
struct RecordKeys {
    struct Column {
        Ref<NSString> key;
        bool isTime;
    };
    Ref<NSString> id = V::text("id");
    Ref<NSString> times = V::text("times");
    Ref<NSString> landingCount = V::text("landingCount");
    Ref<NSString> places[2] = {V::text("departure"), V::text("arrival")};
    Ref<NSString> timeKeys[4] = {V::text(kTimes[0]), V::text(kTimes[1]), V::text(kTimes[2]), V::text(kTimes[3])};
    Ref<NSString> empty = V::text("");
    // The columns a record may write; "id" only names the row.
    Column writable[11] = {{V::text("aircraft_callsign"), false},
                           {V::text("aircraft_model"), false},
                           {places[0], false},
                           {places[1], false},
                           {timeKeys[0], true},
                           {timeKeys[1], true},
                           {timeKeys[2], true},
                           {timeKeys[3], true},
                           {landingCount, false},
                           {V::text("remarks"), false},
                           {V::text("crew"), false}};
};

const RecordKeys& recordKeys()
{
    static const RecordKeys* const keys = new RecordKeys;
    return *keys;
}

Ref<NSObject> entry(const NSDictionary* dictionary, const NSString* key)
{
    return dictionary ? dictionary->objectForKey(key) : nullptr;
}

// A number as the text the wrapper binds: the shortest that reads back the same.
Ref<NSString> parameter(double value)
{
    char buffer[32];
    return V::text(std::string(buffer, std::to_chars(buffer, std::end(buffer), value).ptr));
}

Ref<NSString> documentsFile(const char* name)
{
    const Ref<NSArray> folders = NSSearchPathForDirectoriesInDomains(NSDocumentDirectory, NSUserDomainMask, true);
    const auto* folder = dynamic_cast<const NSString*>(folders->objectAtIndex(0).get());
    return folder->stringByAppendingPathComponent(name);
}

// The record with its "times" laid over it, cut to the table's columns.
// Times are numbers (not set when 0 or below); a number given as text is
// read as the number it spells.
Ref<NSMutableDictionary> columnsOf(const NSDictionary* record)
{
    const RecordKeys& keys = recordKeys();
    Ref<NSMutableDictionary> flat = NSMutableDictionary::dictionaryWithCapacity(std::size(keys.writable));
    const Ref<NSObject> times = entry(record, keys.times.get());
    const auto* timesDictionary = dynamic_cast<const NSDictionary*>(times.get());
    for (const RecordKeys::Column& column : keys.writable) {
        Ref<NSObject> value = entry(timesDictionary, column.key.get());
        if (!value)
            value = entry(record, column.key.get());
        if (column.isTime) {
            if (const double seconds = V::doubleOf(value.get()); seconds > 0)
                flat->setObject(NSNumber::numberWithDouble(seconds), column.key);
        } else if (dynamic_cast<const NSString*>(value.get()) || dynamic_cast<const NSNumber*>(value.get())) {
            flat->setObject(std::move(value), column.key);
        }
    }
    return flat;
}

}  // namespace

LogsController* LogsController::sharedController()
{
    static LogsController* const shared = [] {
        LogsController* controller = keptForever(new LogsController());
        controller->initializeDB();
        return controller;
    }();
    return shared;
}

LogsController::LogsController() = default;

Ref<NSString> LogsController::dbPath() const
{
    return documentsFile("logbook.sql");
}

Ref<NSString> LogsController::oldDbPath() const
{
    return documentsFile("logbook.dat");
}

Ref<NSString> LogsController::legacyFlightsPath() const
{
    return documentsFile("flights.plist");
}

void LogsController::initializeDB()
{
    NSFileManager* files = NSFileManager::defaultManager();
    if (files->fileExistsAtPath(oldDbPath().get()) && !files->fileExistsAtPath(dbPath().get()))
        (void)files->moveItemAtPath(oldDbPath().get(), dbPath().get(), nullptr);
    openDB();

    const Ref<NSArray> columns = db_->getInfoForTable(V::text("flights").get());
    if (!columns) {
        Diagnostics::reportFormat(Diagnostics::Level::error, kArea, "The logbook at %s cannot be read.",
                                  dbPath()->UTF8String());
        return;
    }
    bool hasCrew = false;
    for (std::size_t i = 0; i < columns->count(); ++i) {
        const Ref<NSString> name = V::stringIn(dynamic_cast<const NSDictionary*>(columns->objectAtIndex(i).get()), "name");
        hasCrew = hasCrew || (name && name->text() == "crew");
    }
    bool ready = true;
    if (columns->count() == 0)
        ready = db_->executeQuery(V::text(kCreateTable).get(), nullptr);
    else if (!hasCrew)
        ready = db_->executeQuery(V::text("ALTER TABLE flights add column crew TEXT;").get(), nullptr);
    if (ready)
        upgradeDatabase();
}

void LogsController::openDB()
{
    (void)NSFileManager::createFolder(dbPath()->stringByDeletingLastPathComponent()->text(), nullptr);
    db_ = SQLWrapperObjC::createSQLWrapperForEditableDabaseAtPath(dbPath());
}

void LogsController::upgradeDatabase()
{
    const Ref<NSData> data = NSData::dataWithContentsOfFile(legacyFlightsPath()->text(), nullptr);
    if (!data)
        return;
    const Ref<NSObject> list = NSPropertyListSerialization::propertyListWithData(data.get(), nullptr);
    const auto* flights = dynamic_cast<const NSArray*>(list.get());
    if (!flights) {
        Diagnostics::reportFormat(Diagnostics::Level::warning, kArea, "%s holds no list of flights; left as it is.",
                                  legacyFlightsPath()->UTF8String());
        return;
    }
    for (std::size_t i = 0; i < flights->count(); ++i)
        if (const auto* flight = dynamic_cast<const NSDictionary*>(flights->objectAtIndex(i).get()))
            if (!updateRecord(legacyRecord(flight).get()))
                return;  // kept for the next launch rather than lost
    (void)NSFileManager::defaultManager()->removeItemAtPath(legacyFlightsPath().get(), nullptr);
}

Ref<NSMutableDictionary> LogsController::legacyRecord(const NSDictionary* flight)
{
    auto textOr = [flight](const char* key) {
        const Ref<NSString> value = V::stringIn(flight, key);
        return value ? value : V::text("");
    };
    // A legacy time is a number or a date.
    auto putTime = [flight](NSMutableDictionary* times, const char* from, const char* to) {
        const Ref<NSObject> value = V::objectIn(flight, from);
        if (const auto* date = dynamic_cast<const NSDate*>(value.get()))
            V::putDouble(times, to, date->timeIntervalSince1970());
        else if (value)
            V::putDouble(times, to, V::doubleIn(flight, from));
    };
    Ref<NSMutableDictionary> times = NSMutableDictionary::dictionaryWithCapacity(6);
    V::put(times.get(), "departure", textOr("departure"));
    V::put(times.get(), "arrival", textOr("arrival"));
    V::putInteger(times.get(), "landingCount", 1);
    putTime(times.get(), "take_off", "takeOffDate");
    putTime(times.get(), "landing", "landingDate");
    // The old list kept no block-off time: left unset rather than made equal
    // to the block-on time, which would give a block time of zero.
    putTime(times.get(), "block_on", "blockOnDate");

    Ref<NSMutableDictionary> record = NSMutableDictionary::dictionaryWithCapacity(2);
    V::put(record.get(), "aircraft_callsign", textOr("aircraftID"));
    V::put(record.get(), "times", times);
    return record;
}

bool LogsController::updateRecord(const NSDictionary* record)
{
    if (!db_)
        return false;
    Ref<NSMutableDictionary> columns = columnsOf(record);
    const long long id = V::integerOf(entry(record, recordKeys().id.get()).get());
    if (id == 0) {
        Ref<NSString> names, placeholders;
        Ref<NSMutableArray> parameters;
        if (columns->count() == 0)
            return db_->executeQuery(V::text("INSERT INTO flights DEFAULT VALUES;").get(), nullptr);
        if (!SQLWrapperObjC::getColumns(names, placeholders, parameters, columns.get()))
            return false;
        const std::string insert = "INSERT INTO flights (" + names->text() + ") VALUES (" + placeholders->text() + ")";
        return db_->executeQuery(V::text(insert).get(), nullptr, parameters.get());
    }

    Ref<NSMutableArray> parameters;
    std::string assignments;
    if (columns->count() > 0) {
        const Ref<NSString> set = SQLWrapperObjC::getUpdateStatementFromDictionary(columns.get(), parameters);
        if (!set)
            return false;
        assignments = set->text();
    } else {
        parameters = NSMutableArray::arrayWithCapacity(1);
    }
    // A time deleted in an editor is absent from the record: it becomes NULL
    // instead of keeping the row's old value.
    for (const Ref<NSString>& time : recordKeys().timeKeys)
        if (!columns->objectForKey(time.get()))
            assignments += std::string(assignments.empty() ? "" : ",") + "\"" + time->text() + "\"=NULL";
    parameters->addObject(parameter(static_cast<double>(id)));
    const std::string update = "UPDATE flights SET " + assignments + " WHERE id=?";
    return db_->executeQuery(V::text(update).get(), nullptr, parameters.get());
}

bool LogsController::deleteRecord(const NSDictionary* record)
{
    if (!db_ || !V::objectIn(record, "id"))
        return false;
    Ref<NSMutableArray> parameters = NSMutableArray::arrayWithCapacity(1);
    parameters->addObject(parameter(static_cast<double>(V::integerIn(record, "id"))));
    return db_->executeQuery(V::text("DELETE FROM flights WHERE id=?;").get(), nullptr, parameters.get());
}

void LogsController::makeRecordOfRow(NSMutableDictionary* row)
{
    const RecordKeys& keys = recordKeys();
    Ref<NSMutableDictionary> times = NSMutableDictionary::dictionaryWithCapacity(7);
    for (const Ref<NSString>& time : keys.timeKeys) {
        times->setObject(NSNumber::numberWithDouble(V::doubleOf(row->objectForKey(time.get()).get())), time);
        row->removeObjectForKey(time.get());
    }
    times->setObject(NSNumber::numberWithLongLong(V::integerOf(row->objectForKey(keys.landingCount.get()).get())),
                     keys.landingCount);
    row->removeObjectForKey(keys.landingCount.get());
    for (const Ref<NSString>& place : keys.places) {
        Ref<NSObject> value = row->objectForKey(place.get());
        times->setObject(value ? std::move(value) : keys.empty, place);
    }
    row->setObject(std::move(times), keys.times);
}

Ref<NSMutableArray> LogsController::recordsOf(const char* query, const NSArray* parameters)
{
    // The wrapper's rows become the records in place.
    Ref<NSMutableArray> rows = NSMutableArray::arrayWithCapacity(300);
    if (!db_ || !db_->executeQuery(V::text(query).get(), rows.get(), parameters))
        return NSMutableArray::arrayWithCapacity(0);
    for (std::size_t i = 0; i < rows->count(); ++i)
        if (auto* row = dynamic_cast<NSMutableDictionary*>(rows->objectAtIndex(i).get()))
            makeRecordOfRow(row);
    return rows;
}

void LogsController::createFlightsForMonth(int month, int ofYear)
{
    Ref<NSMutableArray> parameters = NSMutableArray::arrayWithCapacity(2);
    parameters->addObject(parameter(startTimestampForMonth(month, ofYear)));
    parameters->addObject(parameter(startTimestampForMonth(month + 1, ofYear)));
    flightsThisMonth_ = recordsOf(
        "SELECT * from flights WHERE blockOffDate>=? AND blockOffDate<? ORDER BY blockOffDate DESC;", parameters.get());
}

Ref<NSArray> LogsController::allFlights()
{
    // No parameters, but the statement is kept prepared like the others.
    return recordsOf("SELECT * from flights ORDER BY blockOffDate DESC;", NSMutableArray::arrayWithCapacity(0).get());
}

Ref<NSDictionary> LogsController::totalsFromMonth(int month, int ofYear, int toMonth, int toYear)
{
    const double start = startTimestampForMonth(month, ofYear);
    const double end = startTimestampForMonth(toMonth, toYear);
    Ref<NSMutableArray> parameters = NSMutableArray::arrayWithCapacity(2);
    parameters->addObject(parameter(start));
    parameters->addObject(parameter(end));
    Ref<NSMutableArray> rows = NSMutableArray::arrayWithCapacity(64);
    if (!db_ || !db_->executeQuery(V::text("SELECT landingCount,blockOffDate,blockOnDate from flights WHERE "
                                           "blockOffDate>=? AND blockOffDate<?;")
                                       .get(),
                                   rows.get(), parameters.get()) ||
        rows->count() == 0)
        return nullptr;

    const RecordKeys& keys = recordKeys();
    long long flights = 0, landings = 0;
    double flightTime = 0;
    for (std::size_t i = 0; i < rows->count(); ++i) {
        const auto* row = dynamic_cast<const NSDictionary*>(rows->objectAtIndex(i).get());
        const double blockOff = V::doubleOf(row->objectForKey(keys.timeKeys[0].get()).get());
        const double blockOn = V::doubleOf(row->objectForKey(keys.timeKeys[3].get()).get());
        const long long minutes = static_cast<long long>(std::trunc(blockOn / 60)) -
                                  static_cast<long long>(std::trunc(blockOff / 60));
        if (minutes < 1)
            continue;
        ++flights;
        landings += V::integerOf(row->objectForKey(keys.landingCount.get()).get());
        flightTime += static_cast<double>(minutes) * 60;
    }
    Ref<NSMutableDictionary> totals = NSMutableDictionary::dictionaryWithCapacity(5);
    V::putInteger(totals.get(), "flightsCount", flights);
    V::putInteger(totals.get(), "landingCount", landings);
    V::putDouble(totals.get(), "flightTime", flightTime);
    V::putDouble(totals.get(), "periodStart", start);
    V::putDouble(totals.get(), "periodEnd", end);
    return totals;
}

double LogsController::startTimestampForMonth(int month, int year)
{
    CivilTime first;
    first.year = year;
    first.month = month;
    return first.secondsSince1970(0);
}

void LogsController::getYear(int* year, int* month, int* day, double fromTimeStamp)
{
    const CivilTime time = CivilTime::at(fromTimeStamp, 0);
    if (year)
        *year = static_cast<int>(time.year);
    if (month)
        *month = time.month;
    if (day)
        *day = time.day;
}
