#include "app/navplan/LogsController.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <iterator>
#include <vector>

#include "app/navplan/FlightLogValues.h"
#include "app/navplan/LogbookExchange.h"
#include "platform/diagnostics/Diagnostics.h"
#include "platform/foundation/CivilTime.h"
#include "platform/foundation/DamagedFiles.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/foundation/NSThread.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/dispatch/Dispatch.h"
#include "qlx/localisation/BaseLocalizationManager.h"

namespace {

using V = FlightLogValues;

constexpr const char* kArea = "app.navplan";
constexpr const char* kTimes[] = {"blockOffDate", "takeOffDate", "landingDate", "blockOnDate"};
constexpr std::size_t kPlaces = 2;  // departure, arrival

// A key of every record and row, kept for the life of the process: shared by
// thousands of records, it is then held and let go without an atomic update.
Ref<NSString> sharedKey(const char* text)
{
    Ref<NSString> key = nsString(text);
    key->makeImmortal();
    return key;
}

// The keys of records and rows, made once: a logbook of thousands of rows
// would otherwise make the same key strings anew for every row.
struct RecordKeys {
    struct Column {
        Ref<NSString> key;
        bool isTime;
    };
    Ref<NSString> id = sharedKey("id");
    Ref<NSString> times = sharedKey("times");
    Ref<NSString> landingCount = sharedKey("landingCount");
    Ref<NSString> places[kPlaces] = {sharedKey("departure"), sharedKey("arrival")};
    Ref<NSString> timeKeys[4] = {sharedKey(kTimes[0]), sharedKey(kTimes[1]), sharedKey(kTimes[2]),
                                 sharedKey(kTimes[3])};
    Ref<NSString> empty = sharedKey("");
    // The columns a record may write; "id" only names the row.
    Column writable[11] = {{sharedKey("aircraft_callsign"), false},
                           {sharedKey("aircraft_model"), false},
                           {places[0], false},
                           {places[1], false},
                           {timeKeys[0], true},
                           {timeKeys[1], true},
                           {timeKeys[2], true},
                           {timeKeys[3], true},
                           {landingCount, false},
                           {sharedKey("remarks"), false},
                           {sharedKey("crew"), false}};
};

const RecordKeys& recordKeys()
{
    static const RecordKeys* const keys = new RecordKeys;
    return *keys;
}

// Where a column of a "SELECT *" row goes in the record: the times and the
// landing count into "times" only, the places at the top level and into
// "times", the others at the top level.
struct RecordColumn {
    enum Role { text, place, time, landings };
    Role role = text;
    std::size_t index = 0;  // of the time or place
    Ref<NSString> name;
};

std::vector<RecordColumn> recordColumnsOf(const SQLRow& row)
{
    const RecordKeys& keys = recordKeys();
    std::vector<RecordColumn> columns(static_cast<std::size_t>(row.count()));
    for (int i = 0; i < row.count(); ++i) {
        RecordColumn& column = columns[static_cast<std::size_t>(i)];
        column.name = row.name(i);
        // The table's own columns are named by the shared keys.
        if (column.name && column.name->isEqual(keys.id.get()))
            column.name = keys.id;
        for (const RecordKeys::Column& writable : keys.writable)
            if (column.name && column.name->isEqual(writable.key.get()))
                column.name = writable.key;
        for (std::size_t t = 0; t < std::size(keys.timeKeys); ++t)
            if (column.name && column.name->isEqual(keys.timeKeys[t].get()))
                column = {RecordColumn::time, t, column.name};
        for (std::size_t p = 0; p < std::size(keys.places); ++p)
            if (column.name && column.name->isEqual(keys.places[p].get()))
                column = {RecordColumn::place, p, column.name};
        if (column.name && column.name->isEqual(keys.landingCount.get()))
            column.role = RecordColumn::landings;
    }
    return columns;
}

// The entry without holding it: the record is held by the caller throughout.
NSObject* entry(const NSDictionary* dictionary, const NSString* key)
{
    return dictionary ? dictionary->peekObjectForKey(key) : nullptr;
}

// A number as the text the wrapper binds: the shortest that reads back the same.
Ref<NSString> parameter(double value)
{
    char buffer[32];
    return nsString(std::string(buffer, std::to_chars(buffer, std::end(buffer), value).ptr));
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
    const auto* timesDictionary = dynamic_cast<const NSDictionary*>(entry(record, keys.times.get()));
    for (const RecordKeys::Column& column : keys.writable) {
        NSObject* value = entry(timesDictionary, column.key.get());
        if (!value)
            value = entry(record, column.key.get());
        if (column.isTime) {
            // A double number goes on as it is; any other form as the double
            // it reads as.
            const auto* number = asExactly<NSNumber>(value);
            const double seconds = number ? number->doubleValue() : V::doubleOf(value);
            if (seconds > 0 && number && number->kind() == NSNumber::Kind::Double)
                flat->setObject(Ref<NSObject>(value), column.key);
            else if (seconds > 0)
                flat->setObject(NSNumber::numberWithDouble(seconds), column.key);
        } else if (asExactly<NSString>(value) || asExactly<NSNumber>(value)) {
            flat->setObject(Ref<NSObject>(value), column.key);
        }
    }
    return flat;
}

}  // namespace

LogsController* LogsController::sharedController()
{
    static std::atomic<LogsController*> made {nullptr};
    if (!NSThread::isMainThread()) {
        if (LogsController* shared = made.load())
            return shared;
        // Made by the main thread only: this thread never holds the static's
        // guard while it waits for the main queue.
        LogsController* shared = nullptr;
        dispatch_sync(dispatch_get_main_queue(), [&shared] { shared = sharedController(); });
        return shared;
    }
    static LogsController* const shared = [] {
        LogsController* controller = keptForever(new LogsController());
        controller->initializeDB();
        return controller;
    }();
    made = shared;
    return shared;
}

Ref<NSArray> LogsController::monthsNames()
{
    static NSArray* const names = [] {
        Ref<NSMutableArray> list = NSMutableArray::arrayWithCapacity(12);
        for (const char* month : {"January", "February", "March", "April", "May", "June", "July", "August",
                                  "September", "October", "November", "December"})
            list->addObject(localizedNSString(nsString(month).get()));
        return keptForever(list.get());
    }();
    return Ref<NSArray>(names);
}

Ref<NSData> LogsController::logsToFile() { return LogbookExchange::logsToFile(allFlights().get()); }

Ref<NSString> LogsController::logsToHTML() { return LogbookExchange::logsToHTML(allFlights().get()); }

Ref<NSArray> LogsController::availableVirtualFiles() const { return LogbookExchange(dbPath()).availableVirtualFiles(); }

Ref<NSData> LogsController::virtualItemForID(const NSString* fileID) const
{
    return LogbookExchange(dbPath()).virtualItemForID(fileID);
}

bool LogsController::deleteVirtualItemWithID(const NSString* fileID) const
{
    return LogbookExchange(dbPath()).deleteVirtualItemWithID(fileID);
}

bool LogsController::importItem(const NSData* item, const NSString*, Ref<NSString>* resultLog) const
{
    return LogbookExchange(dbPath()).importItem(item, resultLog);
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
    if (db_->isDamaged()) {
        db_->closeDB();
        (void)DamagedFiles::setAside(dbPath()->text(), "logbook", kArea);
        openDB();
    }

    const Ref<NSArray> columns = db_->getInfoForTable(nsString("flights").get());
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
        ready = db_->executeQuery(nsString(kCreateTable).get(), nullptr);
    else if (!hasCrew)
        ready = db_->executeQuery(nsString("ALTER TABLE flights add column crew TEXT;").get(), nullptr);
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
    // All or nothing: the list stays for the next launch when one flight
    // cannot be stored, and none of it may be in the logbook by then.
    if (!db_->executeQuery(nsString("BEGIN IMMEDIATE").get(), nullptr))
        return;
    for (std::size_t i = 0; i < flights->count(); ++i)
        if (const auto* flight = dynamic_cast<const NSDictionary*>(flights->objectAtIndex(i).get()))
            if (!updateRecord(legacyRecord(flight).get())) {
                (void)db_->executeQuery(nsString("ROLLBACK").get(), nullptr);
                Diagnostics::reportFormat(Diagnostics::Level::warning, kArea,
                                          "The flights of %s were not imported; they will be at the next launch.",
                                          legacyFlightsPath()->UTF8String());
                return;
            }
    if (!db_->executeQuery(nsString("COMMIT").get(), nullptr)) {
        (void)db_->executeQuery(nsString("ROLLBACK").get(), nullptr);
        return;
    }
    (void)NSFileManager::defaultManager()->removeItemAtPath(legacyFlightsPath().get(), nullptr);
}

Ref<NSMutableDictionary> LogsController::legacyRecord(const NSDictionary* flight)
{
    auto textOr = [flight](const char* key) {
        const Ref<NSString> value = V::stringIn(flight, key);
        return value ? value : nsString("");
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
    const long long id = V::integerOf(entry(record, recordKeys().id.get()));
    if (id == 0) {
        Ref<NSString> names, placeholders;
        Ref<NSMutableArray> parameters;
        if (columns->count() == 0)
            return db_->executeQuery(nsString("INSERT INTO flights DEFAULT VALUES;").get(), nullptr);
        if (!SQLWrapperObjC::getColumns(names, placeholders, parameters, columns.get()))
            return false;
        // Records of one form follow one another: their statement is made
        // once, and their column lists are most often the very same string.
        if (!insertQuery_ || (names != insertColumns_ && !names->isEqual(insertColumns_.get()))) {
            insertColumns_ = names;
            insertQuery_ =
                nsString("INSERT INTO flights (" + names->text() + ") VALUES (" + placeholders->text() + ")");
        }
        return db_->executeQuery(insertQuery_.get(), nullptr, parameters.get());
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
    return db_->executeQuery(nsString(update).get(), nullptr, parameters.get());
}

bool LogsController::deleteRecord(const NSDictionary* record)
{
    if (!db_ || !V::objectIn(record, "id"))
        return false;
    Ref<NSMutableArray> parameters = NSMutableArray::arrayWithCapacity(1);
    parameters->addObject(parameter(static_cast<double>(V::integerIn(record, "id"))));
    return db_->executeQuery(nsString("DELETE FROM flights WHERE id=?;").get(), nullptr, parameters.get());
}

Ref<NSMutableArray> LogsController::recordsOf(const char* query, const NSArray* parameters)
{
    const RecordKeys& keys = recordKeys();
    Ref<NSMutableArray> records = NSMutableArray::arrayWithCapacity(300);
    // Where each column goes, found by name at the first row.
    std::vector<RecordColumn> columns;
    // The row's top-level texts, kept for the next row: a text that repeats
    // (one aircraft, one aerodrome) is shared rather than made again.
    std::vector<Ref<NSString>> texts;
    auto addRecord = [&](const SQLRow& row) {
        if (columns.empty()) {
            columns = recordColumnsOf(row);
            texts.resize(columns.size());
        }
        double times[std::size(kTimes)] = {};
        long long landings = 0;
        Ref<NSString> places[kPlaces];
        std::size_t entries = 1;  // "times"
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const RecordColumn& column = columns[i];
            const int index = static_cast<int>(i);
            if (column.role == RecordColumn::time) {
                times[column.index] = row.doubleValue(index);
            } else if (column.role == RecordColumn::landings) {
                landings = row.integerValue(index);
            } else if (column.name) {
                row.readText(index, texts[i]);
                if (texts[i])
                    ++entries;
                if (texts[i] && column.role == RecordColumn::place)
                    places[column.index] = texts[i];
            }
        }
        // Made to its size: thousands of records are read at once.
        Ref<NSMutableDictionary> record = NSMutableDictionary::dictionaryWithCapacity(entries);
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (texts[i])
                record->setObject(texts[i], columns[i].name);
        Ref<NSMutableDictionary> timesState = NSMutableDictionary::dictionaryWithCapacity(7);
        for (std::size_t t = 0; t < std::size(times); ++t)
            timesState->setObject(NSNumber::numberWithDouble(times[t]), keys.timeKeys[t]);
        timesState->setObject(NSNumber::numberWithLongLong(landings), keys.landingCount);
        for (std::size_t p = 0; p < std::size(places); ++p)
            timesState->setObject(places[p] ? std::move(places[p]) : keys.empty, keys.places[p]);
        record->setObject(std::move(timesState), keys.times);
        records->addObject(std::move(record));
    };
    if (!db_ || !db_->readRows(nsString(query).get(), parameters, addRecord))
        return NSMutableArray::arrayWithCapacity(0);
    return records;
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
    long long rows = 0, flights = 0, landings = 0;
    double flightTime = 0;
    auto addRow = [&](const SQLRow& row) {
        ++rows;
        // Whole minutes, counted in doubles: a time too large for an integer
        // (or infinite) must not be converted to one.
        const double minutes = std::trunc(row.doubleValue(2) / 60) - std::trunc(row.doubleValue(1) / 60);
        if (!(minutes >= 1) || !std::isfinite(minutes))
            return;
        ++flights;
        landings += row.integerValue(0);
        flightTime += minutes * 60;
    };
    const Ref<NSString> query =
        nsString("SELECT landingCount,blockOffDate,blockOnDate from flights WHERE blockOffDate>=? AND blockOffDate<?;");
    if (!db_ || !db_->readRows(query.get(), parameters.get(), addRow) || rows == 0)
        return nullptr;

    Ref<NSMutableDictionary> totals = NSMutableDictionary::dictionaryWithCapacity(5);
    V::putInteger(totals.get(), "flightsCount", flights);
    V::putInteger(totals.get(), "landingCount", landings);
    V::putDouble(totals.get(), "flightTime", flightTime);
    V::putDouble(totals.get(), "periodStart", start);
    V::putDouble(totals.get(), "periodEnd", end);
    return totals;
}

double LogsController::oldestBlockOffDate()
{
    double oldest = 0;
    const auto read = [&oldest](const SQLRow& row) { oldest = row.doubleValue(0); };
    if (!db_ || !db_->readRows(nsString("SELECT min(blockOffDate) from flights WHERE blockOffDate>0;").get(),
                               NSMutableArray::arrayWithCapacity(0).get(), read))
        return 0;
    return oldest;
}

namespace {

long long storedInteger(const char* key)
{
    return V::integerOf(NSUserDefaults::standardUserDefaults()->objectForKey(nsString(key).get()).get());
}

}  // namespace

void LogsController::loadDBContent()
{
    content_.load(*this, NSDate::dateWithTimeIntervalSinceNow(0)->timeIntervalSince1970(),
                  storedInteger("flightTimeInitialCount"), storedInteger("landingsInitialCount"));
}

void LogsController::computeTotal()
{
    content_.computeTotal(storedInteger("flightTimeInitialCount"), storedInteger("landingsInitialCount"));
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
