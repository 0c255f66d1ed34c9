/*
 * Keeps the flight logbook in an SQLite table and runs the screens that list, edit, total and mail
 * it. Until initializeDB has opened the connection, reads find nothing and writes fail. Rows are
 * read into records with a nested "times" dictionary, and updateRecord flattens a record back into
 * columns. One class serves as root, year and month screen: a tapped period pushes another
 * instance with its own connection, while the selection of flights to mail is shared between them.
 * An edited flight is written back when its screen appears again, before the content is reloaded.
 */
#include "app/navplan/LogsController.h"

#include <atomic>
#include <charconv>
#include <cstdio>
#include <string>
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
#include "app/navplan/InitialTimeAndLandingsController.h"
#include "app/navplan/TimeController.h"
#include "kit/ui/UIViewControllerExtras.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/mail/MFMailComposeViewController.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UITabBarItem.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UIWindow.h"
#include "platform/dispatch/Dispatch.h"
#include "qlx/localisation/BaseLocalizationManager.h"

namespace {

using V = FlightLogValues;

constexpr const char* kArea = "app.navplan";
// The order is shared: a position here is also the index into RecordKeys::timeKeys,
// RecordColumn::index and the array of times in recordsOf.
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
    // `isTime` makes columnsOf convert the value to a number and drop it when it is not above 0.
    struct Column {
        Ref<NSString> key;
        bool isTime;
    };
    Ref<NSString> id = sharedKey("id");
    Ref<NSString> times = sharedKey("times");
    Ref<NSString> landingCount = sharedKey("landingCount");
    // The places and time keys are declared before `writable`, whose initialisers take these same
    // strings; members are initialised in the order of declaration.
    Ref<NSString> places[kPlaces] = {sharedKey("departure"), sharedKey("arrival")};
    Ref<NSString> timeKeys[4] = {sharedKey(kTimes[0]), sharedKey(kTimes[1]), sharedKey(kTimes[2]),
                                 sharedKey(kTimes[3])};
    // Put into "times" for a departure or arrival the row does not have, so both keys are present
    // there.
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

// Made at the first call, which the language guards against two threads at once, and not
// destroyed, so records still alive at exit keep valid keys.
const RecordKeys& recordKeys()
{
    static const RecordKeys* const keys = new RecordKeys;
    return *keys;
}

// Where a column of a "SELECT *" row goes in the record: the times and the
// landing count into "times" only, the places at the top level and into
// "times", the others at the top level.
struct RecordColumn {
    // `text` is the default, so "id" and columns this code has no special handling for are read as
    // text at the top level of the record.
    enum Role { text, place, time, landings };
    Role role = text;
    std::size_t index = 0;  // of the time or place
    Ref<NSString> name;
};

// Done once per query from its first row. Names are compared here so that recordsOf can go by role
// and index for the rows that follow.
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
        // A name equal to a known key is replaced by the key itself, so the records hold the
        // shared string and not one made for this query.
        for (const RecordKeys::Column& writable : keys.writable)
            if (column.name && column.name->isEqual(writable.key.get()))
                column.name = writable.key;
        // The index is the position in kTimes: "landingDate" becomes a time with index 2. The new
        // value is complete before it is assigned, so it may read the old column's name.
        for (std::size_t t = 0; t < std::size(keys.timeKeys); ++t)
            if (column.name && column.name->isEqual(keys.timeKeys[t].get()))
                column = {RecordColumn::time, t, column.name};
        for (std::size_t p = 0; p < std::size(keys.places); ++p)
            if (column.name && column.name->isEqual(keys.places[p].get()))
                column = {RecordColumn::place, p, column.name};
        // Only the role changes; the name was already replaced by the shared key above.
        if (column.name && column.name->isEqual(keys.landingCount.get()))
            column.role = RecordColumn::landings;
    }
    return columns;
}

// The entry without holding it: the record is held by the caller throughout.
NSObject* entry(const NSDictionary* dictionary, const NSString* key)
{
    // A missing dictionary reads like a missing key, so a record without "times" needs no check of
    // its own in columnsOf.
    return dictionary ? dictionary->peekObjectForKey(key) : nullptr;
}

// A number as the text the wrapper binds: the shortest that reads back the same.
Ref<NSString> parameter(double value)
{
    // The shortest form of a double is at most 24 characters, so 32 suffice. std::to_chars writes
    // no terminating zero; the returned pointer marks the end. Midnight on 1 April 2013 becomes
    // "1364774400".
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
        // "times" is looked at first, so a place or landing count changed in an editor wins over
        // the older value still standing at the top level of the record.
        NSObject* value = entry(timesDictionary, column.key.get());
        if (!value)
            value = entry(record, column.key.get());
        // Records read back hold 0 for a time that is not set. Leaving it out here lets
        // updateRecord write NULL for it, where 0 would be stored as a moment in 1970.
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
            // A value of another kind, such as a dictionary, is left out of the statement; on an
            // update its column then keeps what it had.
            flat->setObject(Ref<NSObject>(value), column.key);
        }
    }
    return flat;
}

}  // namespace

LogsController* LogsController::sharedController()
{
    // Lets other threads fetch the controller without entering the static below. It stays null
    // until the database has been initialised.
    static std::atomic<LogsController*> made {nullptr};
    if (!NSThread::isMainThread()) {
        if (LogsController* shared = made.load())
            return shared;
        // Made by the main thread only: this thread never holds the static's
        // guard while it waits for the main queue.
        LogsController* shared = nullptr;
        // Blocks until the main queue has run the block, so the main thread must not be waiting
        // for this thread at that moment.
        dispatch_sync(dispatch_get_main_queue(), [&shared] { shared = sharedController(); });
        return shared;
    }
    static LogsController* const shared = [] {
        LogsController* controller = keptForever(new LogsController());
        // Part of making the controller, so no caller receives it before its connection is open.
        controller->initializeDB();
        return controller;
    }();
    // Stored after the initialisation has finished: a thread that reads a pointer here sees a
    // complete controller. Later calls on the main thread store the same pointer again.
    made = shared;
    return shared;
}

// Localised at the first call and kept, so the names stay in the language of that moment. January
// is at index 0, which makes month m the entry m - 1.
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

// Reads through this controller's own connection, unlike the month files below, which are given
// the path alone.
Ref<NSData> LogsController::logsToFile() { return LogbookExchange::logsToFile(allFlights().get()); }

Ref<NSString> LogsController::logsToHTML() { return LogbookExchange::logsToHTML(allFlights().get()); }

// Does not touch db_, so it works before initializeDB has been called on this instance and does
// not share the screen's connection with a transfer thread.
Ref<NSArray> LogsController::availableVirtualFiles() const { return LogbookExchange(dbPath()).availableVirtualFiles(); }

Ref<NSData> LogsController::virtualItemForID(const NSString* fileID) const
{
    return LogbookExchange(dbPath()).virtualItemForID(fileID);
}

bool LogsController::deleteVirtualItemWithID(const NSString* fileID) const
{
    return LogbookExchange(dbPath()).deleteVirtualItemWithID(fileID);
}

// The second argument is ignored; what the text is gets decided by its header line.
bool LogsController::importItem(const NSData* item, const NSString*, Ref<NSString>* resultLog) const
{
    return LogbookExchange(dbPath()).importItem(item, resultLog);
}

// Opens no database. Whoever makes an instance calls initializeDB before the screen appears or a
// record is stored.
LogsController::LogsController() : UITableViewController(UITableViewStylePlain)
{
    setTitle(localizedNSString(nsString("#Flights").get()));
    tabBarItem()->setImage(UIImage::imageNamed("logs.png"));
    setContentSizeForViewInPopover({320, 480});
}

LogsController::~LogsController() = default;

Ref<LogsController> LogsController::createController()
{
    auto controller = makeRef<LogsController>();
    return controller;
}

// The order has to match the section numbers kFlights to kTotals, because the header titles are
// looked up here by section number.
Ref<NSArray> LogsController::sections()
{
    static NSArray* const keys = [] {
        Ref<NSMutableArray> list = NSMutableArray::arrayWithCapacity(4);
        for (const char* key : {"FLIGHTS", "MONTHS", "YEARS", "TOTALS"})
            list->addObject(nsString(key));
        return keptForever(list.get());
    }();
    return Ref<NSArray>(keys);
}

Ref<NSString> LogsController::dbPath() const
{
    return documentsFile("logbook.sql");
}

// The name initializeDB moves away from; it is looked for again each time the database is
// initialised.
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
    // An older file is moved only while none stands at the new path, so an existing logbook is not
    // replaced. This comes before openDB, because a database created at the new path would block
    // the move from then on.
    if (files->fileExistsAtPath(oldDbPath().get()) && !files->fileExistsAtPath(dbPath().get()))
        (void)files->moveItemAtPath(oldDbPath().get(), dbPath().get(), nullptr);
    openDB();
    if (db_->isDamaged()) {
        // The connection is closed before the file is set aside, so SQLite does not go on writing
        // to a file that has been moved. The second openDB starts afresh, and the missing table is
        // created below.
        db_->closeDB();
        (void)DamagedFiles::setAside(dbPath()->text(), "logbook", kArea);
        openDB();
    }

    // Null and empty differ here: null means the database could not be asked, and nothing is
    // changed; an empty list means the table does not exist yet.
    const Ref<NSArray> columns = db_->getInfoForTable(nsString("flights").get());
    if (!columns) {
        Diagnostics::reportFormat(Diagnostics::Level::error, kArea, "The logbook at %s cannot be read.",
                                  dbPath()->UTF8String());
        return;
    }
    // Logbooks made before the crew was recorded lack the column. It has to be there before an
    // insert or update names it.
    bool hasCrew = false;
    for (std::size_t i = 0; i < columns->count(); ++i) {
        const Ref<NSString> name = V::stringIn(dynamic_cast<const NSDictionary*>(columns->objectAtIndex(i).get()), "name");
        hasCrew = hasCrew || (name && name->text() == "crew");
    }
    // Carries the result through the steps: the index needs the table, and the older list is
    // imported only when both are in place.
    bool ready = true;
    if (columns->count() == 0)
        ready = db_->executeQuery(nsString(kCreateTable).get(), nullptr);
    else if (!hasCrew)
        ready = db_->executeQuery(nsString("ALTER TABLE flights add column crew TEXT;").get(), nullptr);
    // The screens read the flights by ranges of block-off time: an index
    // makes each month and year read only its own rows, older logbooks too.
    if (ready)
        ready = db_->executeQuery(nsString(kCreateBlockOffIndex).get(), nullptr);
    // Comes last, since the import stores its flights through updateRecord and needs the finished
    // table.
    if (ready)
        upgradeDatabase();
}

void LogsController::openDB()
{
    (void)NSFileManager::createFolder(dbPath()->stringByDeletingLastPathComponent()->text(), nullptr);
    // Replaces a connection held before. The folder is made first because SQLite creates a missing
    // file but not a missing folder.
    db_ = SQLWrapperObjC::createSQLWrapperForEditableDabaseAtPath(dbPath());
}

// Moves the flights of the older property list into the table, in one transaction, and removes the
// list once they are committed.
void LogsController::upgradeDatabase()
{
    // No file is the ordinary case: nothing was left behind, or an earlier launch has already
    // imported it.
    const Ref<NSData> data = NSData::dataWithContentsOfFile(legacyFlightsPath()->text(), nullptr);
    if (!data)
        return;
    const Ref<NSObject> list = NSPropertyListSerialization::propertyListWithData(data.get(), nullptr);
    const auto* flights = dynamic_cast<const NSArray*>(list.get());
    // A file of another shape is reported and kept, so its content is not lost; the same check
    // runs again at the next initialisation.
    if (!flights) {
        Diagnostics::reportFormat(Diagnostics::Level::warning, kArea, "%s holds no list of flights; left as it is.",
                                  legacyFlightsPath()->UTF8String());
        return;
    }
    // All or nothing: the list stays for the next launch when one flight
    // cannot be stored, and none of it may be in the logbook by then.
    if (!db_->executeQuery(nsString("BEGIN IMMEDIATE").get(), nullptr))
        return;
    // BEGIN IMMEDIATE has already taken the write lock, so the inserts do not have to compete for
    // it one by one. Entries that are no dictionaries are passed over and do not stop the import.
    for (std::size_t i = 0; i < flights->count(); ++i)
        if (const auto* flight = dynamic_cast<const NSDictionary*>(flights->objectAtIndex(i).get()))
            if (!updateRecord(legacyRecord(flight).get())) {
                (void)db_->executeQuery(nsString("ROLLBACK").get(), nullptr);
                Diagnostics::reportFormat(Diagnostics::Level::warning, kArea,
                                          "The flights of %s were not imported; they will be at the next launch.",
                                          legacyFlightsPath()->UTF8String());
                return;
            }
    // A commit can still fail, for example on a full disk. The rollback then ends the transaction,
    // and returning here keeps the list, which is removed only after a successful commit.
    if (!db_->executeQuery(nsString("COMMIT").get(), nullptr)) {
        (void)db_->executeQuery(nsString("ROLLBACK").get(), nullptr);
        return;
    }
    (void)NSFileManager::defaultManager()->removeItemAtPath(legacyFlightsPath().get(), nullptr);
}

Ref<NSMutableDictionary> LogsController::legacyRecord(const NSDictionary* flight)
{
    // Missing texts become empty ones, so the columns are written as "" and not left NULL.
    auto textOr = [flight](const char* key) {
        const Ref<NSString> value = V::stringIn(flight, key);
        return value ? value : nsString("");
    };
    // A legacy time is a number or a date.
    auto putTime = [flight](NSMutableDictionary* times, const char* from, const char* to) {
        // An absent time puts no entry at all, which leaves its column unset. Dates are turned
        // into seconds since 1970, the unit of the table.
        const Ref<NSObject> value = V::objectIn(flight, from);
        if (const auto* date = dynamic_cast<const NSDate*>(value.get()))
            V::putDouble(times, to, date->timeIntervalSince1970());
        else if (value)
            V::putDouble(times, to, V::doubleIn(flight, from));
    };
    Ref<NSMutableDictionary> times = NSMutableDictionary::dictionaryWithCapacity(6);
    V::put(times.get(), "departure", textOr("departure"));
    V::put(times.get(), "arrival", textOr("arrival"));
    // The legacy list is not asked for a landing count; each of its flights is entered with one.
    V::putInteger(times.get(), "landingCount", 1);
    putTime(times.get(), "take_off", "takeOffDate");
    putTime(times.get(), "landing", "landingDate");
    // The old list kept no block-off time: left unset rather than made equal
    // to the block-on time, which would give a block time of zero.
    putTime(times.get(), "block_on", "blockOnDate");

    // Without an "id" the record is new to updateRecord, which inserts it.
    Ref<NSMutableDictionary> record = NSMutableDictionary::dictionaryWithCapacity(2);
    V::put(record.get(), "aircraft_callsign", textOr("aircraftID"));
    V::put(record.get(), "times", times);
    return record;
}

// Inserts a record without an id and updates the row of one that has it. The two treat missing
// values differently: an insert leaves the columns out, an update clears the missing times and
// keeps the other columns as they are.
bool LogsController::updateRecord(const NSDictionary* record)
{
    if (!db_)
        return false;
    Ref<NSMutableDictionary> columns = columnsOf(record);
    // Records read by recordsOf carry the id as text, hence the conversion. 0 stands for a record
    // that is not stored yet.
    const long long id = V::integerOf(entry(record, recordKeys().id.get()));
    if (id == 0) {
        Ref<NSString> names, placeholders;
        Ref<NSMutableArray> parameters;
        // SQL has no INSERT with an empty column list, so a record with nothing to store needs
        // this form. The row still gets its id.
        if (columns->count() == 0)
            return db_->executeQuery(nsString("INSERT INTO flights DEFAULT VALUES;").get(), nullptr);
        // Fills the three from one walk over the columns, so the names, the placeholders and the
        // values have to stay in the same order.
        if (!SQLWrapperObjC::getColumns(names, placeholders, parameters, columns.get()))
            return false;
        // Records of one form follow one another: their statement is made
        // once, and their column lists are most often the very same string.
        if (!insertQuery_ || (names != insertColumns_ && !names->isEqual(insertColumns_.get()))) {
            // The column list decides the statement's text, since the values travel separately as
            // parameters. Comparing pointers first spares comparing the text when the same string
            // comes back.
            insertColumns_ = names;
            insertQuery_ =
                nsString("INSERT INTO flights (" + names->text() + ") VALUES (" + placeholders->text() + ")");
        }
        return db_->executeQuery(insertQuery_.get(), nullptr, parameters.get());
    }

    Ref<NSMutableArray> parameters;
    std::string assignments;
    if (columns->count() > 0) {
        // The parameters come back in the order of the assignments. Nothing may be put in front of
        // them afterwards.
        const Ref<NSString> set = SQLWrapperObjC::getUpdateStatementFromDictionary(columns.get(), parameters);
        if (!set)
            return false;
        assignments = set->text();
    } else {
        // Without columns no call has made the list, and the id still needs one to go into.
        parameters = NSMutableArray::arrayWithCapacity(1);
    }
    // A time deleted in an editor is absent from the record: it becomes NULL
    // instead of keeping the row's old value.
    for (const Ref<NSString>& time : recordKeys().timeKeys)
        if (!columns->objectForKey(time.get()))
            assignments += std::string(assignments.empty() ? "" : ",") + "\"" + time->text() + "\"=NULL";
    // The id goes last because its placeholder closes the statement. The NULL assignments before
    // it have no placeholder and so do not shift the count.
    parameters->addObject(parameter(static_cast<double>(id)));
    // The assignments cannot be empty: a record without columns lacks all four times, so four NULL
    // assignments stand there. One with just a block-off time ends in
    // "takeOffDate"=NULL,"landingDate"=NULL,"blockOnDate"=NULL.
    const std::string update = "UPDATE flights SET " + assignments + " WHERE id=?";
    return db_->executeQuery(nsString(update).get(), nullptr, parameters.get());
}

// A record without an id was not stored, so there is no row to delete and the call reports false.
bool LogsController::deleteRecord(const NSDictionary* record)
{
    if (!db_ || !V::objectIn(record, "id"))
        return false;
    Ref<NSMutableArray> parameters = NSMutableArray::arrayWithCapacity(1);
    parameters->addObject(parameter(static_cast<double>(V::integerIn(record, "id"))));
    return db_->executeQuery(nsString("DELETE FROM flights WHERE id=?;").get(), nullptr, parameters.get());
}

// Runs a query over whole rows and turns each into a record: texts at the top level, the times and
// landing count in "times", and the places in both. The callers' order is kept.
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
        // The columns are the same for the whole result, so they are sorted out once; `texts` gets
        // one slot per column to match.
        if (columns.empty()) {
            columns = recordColumnsOf(row);
            texts.resize(columns.size());
        }
        // Starts from 0 for each row, so a time from the row before cannot leak into this one, and
        // a time column the table lacks reads as not set.
        double times[std::size(kTimes)] = {};
        long long landings = 0;
        Ref<NSString> places[kPlaces];
        // Counts what goes into the top level, beginning with "times" itself; the dictionary is
        // then made with exactly that capacity.
        std::size_t entries = 1;  // "times"
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const RecordColumn& column = columns[i];
            const int index = static_cast<int>(i);
            if (column.role == RecordColumn::time) {
                times[column.index] = row.doubleValue(index);
            } else if (column.role == RecordColumn::landings) {
                landings = row.integerValue(index);
            } else if (column.name) {
                // The slot still holds the text of the previous row and is passed in so that an
                // equal one can be kept. It is null afterwards when the row has no text here.
                row.readText(index, texts[i]);
                if (texts[i])
                    ++entries;
                if (texts[i] && column.role == RecordColumn::place)
                    places[column.index] = texts[i];
            }
        }
        // Made to its size: thousands of records are read at once.
        Ref<NSMutableDictionary> record = NSMutableDictionary::dictionaryWithCapacity(entries);
        // The slots of the times and the landing count are not filled above, so those columns are
        // skipped here and do not appear at the top level.
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (texts[i])
                record->setObject(texts[i], columns[i].name);
        // Seven entries: four times, the landing count and two places. They are present in each
        // record, with 0 or an empty text where the row has no value.
        Ref<NSMutableDictionary> timesState = NSMutableDictionary::dictionaryWithCapacity(7);
        for (std::size_t t = 0; t < std::size(times); ++t)
            timesState->setObject(NSNumber::numberWithDouble(times[t]), keys.timeKeys[t]);
        timesState->setObject(NSNumber::numberWithLongLong(landings), keys.landingCount);
        for (std::size_t p = 0; p < std::size(places); ++p)
            timesState->setObject(places[p] ? std::move(places[p]) : keys.empty, keys.places[p]);
        record->setObject(std::move(timesState), keys.times);
        records->addObject(std::move(record));
    };
    // A query that fails part of the way gives an empty list, so callers do not mistake the rows
    // read so far for the whole.
    if (!db_ || !db_->readRows(nsString(query).get(), parameters, addRecord))
        return NSMutableArray::arrayWithCapacity(0);
    return records;
}

// The range takes in the start of the month and leaves out the start of the next, so a flight at
// midnight belongs to one month: April 2013 runs from 1364774400 up to, but not including,
// 1367366400. For December the end is asked for as month 13 of the same year.
void LogsController::createFlightsForMonth(int month, int ofYear)
{
    Ref<NSMutableArray> parameters = NSMutableArray::arrayWithCapacity(2);
    parameters->addObject(parameter(startTimestampForMonth(month, ofYear)));
    parameters->addObject(parameter(startTimestampForMonth(month + 1, ofYear)));
    flightsThisMonth_ = recordsOf(
        "SELECT * from flights WHERE blockOffDate>=? AND blockOffDate<? ORDER BY blockOffDate DESC;", parameters.get());
}

// Flights without a block-off time are included and come last, because SQLite sorts NULL below all
// numbers.
Ref<NSArray> LogsController::allFlights()
{
    // No parameters, but the statement is kept prepared like the others.
    return recordsOf("SELECT * from flights ORDER BY blockOffDate DESC;", NSMutableArray::arrayWithCapacity(0).get());
}

// The second month is the end and is itself left out: January 2013 to January 2014 covers the year
// 2013. Null means no row in the period or a failed query.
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
        // Counted before the check below, so a period whose flights are all incomplete still gives
        // totals, of zero, while an empty period gives null.
        ++rows;
        // Whole minutes, counted in doubles: a time too large for an integer
        // (or infinite) must not be converted to one.
        const double minutes = std::trunc(row.doubleValue(2) / 60) - std::trunc(row.doubleValue(1) / 60);
        // Both times are cut to the minute before subtracting, so the total agrees with the clock
        // times shown: 09:30:50 to 10:30:10 counts as 60 minutes. A flight without a block-on time
        // comes out negative and adds neither time nor landings. The negated comparison also turns
        // away a result that is not a number.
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
    // min() over no matching rows still gives one row, holding NULL, which reads as 0. So 0 means
    // that no flight has a block-off time, the same as after a failure.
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

// The counts set by the user are read afresh here, so values entered on the other screen are taken
// up when this one appears again.
void LogsController::loadDBContent()
{
    content_.load(*this, NSDate::dateWithTimeIntervalSinceNow(0)->timeIntervalSince1970(),
                  storedInteger("flightTimeInitialCount"), storedInteger("landingsInitialCount"));
}

// Repeats the sum with the current initial counts, without going through a full load of the
// content.
void LogsController::computeTotal()
{
    content_.computeTotal(storedInteger("flightTimeInitialCount"), storedInteger("landingsInitialCount"));
}

// Months begin in UTC whatever the device's zone, so a flight at 23:30 UTC on 31 March stays in
// March on a device where it is already April. The fields not set here keep the defaults of
// CivilTime.
double LogsController::startTimestampForMonth(int month, int year)
{
    CivilTime first;
    first.year = year;
    first.month = month;
    return first.secondsSince1970(0);
}

// Reads the moment in UTC, matching startTimestampForMonth, so the start of a period gives back
// its own year and month. Null may be passed for a part that is not wanted.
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

// ---- the screen ---------------------------------------------------------------------------

namespace {

constexpr double kFlightRowHeight = 70, kTotalRowHeight = 44;

std::string localized(const std::string& key) { return localizedNSString(nsString(key).get())->text(); }

// The result is cut at 127 characters, enough for the short labels made here. The pattern is not
// checked against the values, so %i needs an int and %lld a long long.
std::string formatted(const char* pattern, auto... values)
{
    char text[128];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

// An aerodrome of a record: its identifier, or "-".
std::string placeOf(const NSDictionary* record, const char* key)
{
    // A place is either a text or a dictionary that describes a waypoint; the second is resolved
    // by calling this again for its "waypoint_id".
    const Ref<NSObject> value = V::objectIn(record, key);
    if (const auto* place = dynamic_cast<const NSDictionary*>(value.get()))
        return placeOf(place, "waypoint_id");
    const auto* text = dynamic_cast<const NSString*>(value.get());
    return text && !text->text().empty() ? text->text() : "-";
}

// A tag the cell's layout does not have is passed over without effect.
void setLabel(UITableViewCell* cell, long tag, const std::string& text)
{
    if (auto* label = dynamic_cast<UILabel*>(cell->contentView()->viewWithTag(tag)))
        label->setText(nsString(text));
}

// The two cell layouts, their labels found by tag as the screen fills them.
Ref<UITableViewCell> layoutCell(const char* identifier, bool flight)
{
    auto cell = makeRef<UITableViewCell>(UITableViewCellStyleDefault, identifier);
    struct Place {
        long tag;
        CGRect frame;
        double size;
        bool bold;
    };
    // The tags are the contract with tableView_cellForRowAtIndexPath. In a flight row they are 1
    // date, 2 block-off time, 3 departure, 4 block-on time, 5 arrival, 6 block time, 7 aircraft
    // and 8 landings; in a total row 1 name, 2 landings and 3 time. The frames have to fit the row
    // heights above: the total's labels take 22 of 44 with 11 on both sides.
    const std::vector<Place> places =
        flight ? std::vector<Place>{{1, {10, 4, 110, 20}, 15, true},   {7, {125, 4, 100, 20}, 15, true},
                                    {8, {250, 4, 60, 20}, 13, false},   {3, {10, 25, 60, 20}, 13, false},
                                    {2, {75, 25, 80, 20}, 13, false},  {5, {10, 46, 60, 20}, 13, false},
                                    {4, {75, 46, 80, 20}, 13, false},  {6, {200, 35, 110, 22}, 17, true}}
             : std::vector<Place>{{1, {10, 11, 150, 22}, 16, true}, {2, {165, 11, 50, 22}, 14, false},
                                  {3, {220, 11, 90, 22}, 16, true}};
    for (const Place& place : places) {
        auto label = makeRef<UILabel>(place.frame);
        label->setTag(place.tag);
        label->setFont(place.bold ? UIFont::boldSystemFontOfSize(place.size) : UIFont::systemFontOfSize(place.size));
        label->setBackgroundColor(UIColor::clearColor());
        cell->contentView()->addSubview(label);
    }
    return cell;
}

// recordsOf gives 0 for a time that is not set. Null lets the formatters treat it as missing,
// where 0 would be a date in 1970.
Ref<NSNumber> timeIn(const NSDictionary* times, const char* key)
{
    const double seconds = V::doubleIn(times, key);
    return seconds > 0 ? NSNumber::numberWithDouble(seconds) : nullptr;
}

// Borrowed from the record, so it is valid only while the record is held.
const NSDictionary* timesOf(const NSDictionary* record)
{
    return dynamic_cast<const NSDictionary*>(V::objectIn(record, "times").get());
}

bool isTablet() { return UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad; }

// The position of a record equal to this one; npos when none is.
std::size_t indexOfRecord(const NSArray* records, const NSObject* record)
{
    // Compared by content and not by address: loading the database again makes new objects for the
    // same flights, and a selection has to survive that.
    for (std::size_t i = 0; i < records->count(); ++i)
        if (records->peekObjectAtIndex(i)->isEqual(record))
            return i;
    return static_cast<std::size_t>(-1);
}

// A null reference means that no selection is under way; an empty list means one is, with nothing
// picked yet. It is shared by the screens, so flights can be picked across several months.
Ref<NSMutableArray>& selection()
{
    static Ref<NSMutableArray>* const selected = new Ref<NSMutableArray>();
    return *selected;
}

}  // namespace

NSMutableArray* LogsController::selectedFlights() { return selection().get(); }

// False without a navigation controller, so pushIfTop may use the controller without a check of
// its own.
bool LogsController::isTopOfStack() const
{
    UINavigationController* navigation = navigationController();
    return navigation && navigation->topViewController() == this;
}

// Does nothing once another screen lies on top, so a second tap during the transition does not
// push a second screen.
void LogsController::pushIfTop(Ref<UIViewController> screen)
{
    if (isTopOfStack())
        navigationController()->pushViewController(std::move(screen), true);
}

void LogsController::viewWillAppear(bool animated)
{
    // Must come before the content is loaded: it writes the edited flight to the database, and the
    // list and totals would otherwise show the old values.
    takeBackEdit();
    loadDBContent();
    UITableViewController::viewWillAppear(animated);
    tableView()->reloadData();
    // Comes after the load, because whether there is an Edit button depends on the flights of the
    // month.
    updateNavigationButton();
}

// Three states: Done while flights are being picked, Edit on the root and on a month with flights,
// and no button otherwise, as on a year screen, whose month is 0.
void LogsController::updateNavigationButton()
{
    // The buttons live in this screen's navigation item: a reference to the
    // screen from their blocks would keep it alive for ever.
    if (selection())
        navigationItem()->setRightBarButtonItem(UIBarButtonItem::itemWithSystemItem(
            UIBarButtonSystemItemDone, [this](UIBarButtonItem*) { commitSelectedFlights(nullptr); }));
    else if (content_.isRoot() || (content_.controllerMonth() != 0 && content_.flightsThisMonth()->count() > 0))
        navigationItem()->setRightBarButtonItem(UIBarButtonItem::itemWithSystemItem(
            UIBarButtonSystemItemEdit, [this](UIBarButtonItem*) { editFlights(nullptr); }));
    else
        navigationItem()->setRightBarButtonItem(nullptr);
}

// The totals keep their single row even in an empty logbook; the other sections follow the loaded
// content.
long LogsController::tableView_numberOfRowsInSection(UITableView*, long section)
{
    switch (section) {
    case kFlights: return static_cast<long>(content_.flightsThisMonth()->count());
    case kMonths: return static_cast<long>(content_.previousFlightMonths()->count());
    case kYears: return static_cast<long>(content_.previousFlightYears()->count());
    case kTotals: return 1;
    default: return 0;
    }
}

Ref<NSString> LogsController::tableView_titleForHeaderInSection(UITableView* tableView, long section)
{
    // Keeps the lookup below inside the list of four section keys.
    if (section < kFlights || section > kTotals)
        return nullptr;
    const std::string key = static_cast<NSString*>(sections()->objectAtIndex(section).get())->text();
    if (section == kTotals)
        return nsString(localized(key));
    // A section without rows shows no header. The totals were answered before this point.
    if (tableView_numberOfRowsInSection(tableView, section) == 0)
        return nullptr;
    if (content_.isRoot())
        return nsString(localized(key));
    // A month of 0 marks the screen of a whole year, whose header is the year alone.
    if (content_.controllerMonth() == 0)
        return nsString(formatted("%i", content_.controllerYear()));
    // The month number makes the key of the localised name: April 2013 looks up "ML_4" and appends
    // " 2013".
    return nsString(localized(formatted("ML_%i", content_.controllerMonth())) +
                    formatted(" %i", content_.controllerYear()));
}

double LogsController::tableView_heightForRowAtIndexPath(UITableView*, NSIndexPath* indexPath)
{
    return indexPath->section() == kFlights ? kFlightRowHeight : kTotalRowHeight;
}

// Null for the flight and total sections and for a row outside the list, so callers need no bounds
// check. The period belongs to content_ and has to be used before the next load.
const NSDictionary* LogsController::periodAt(NSIndexPath* indexPath) const
{
    const NSArray* periods = indexPath->section() == kMonths ? content_.previousFlightMonths()
                             : indexPath->section() == kYears ? content_.previousFlightYears()
                                                              : nullptr;
    if (!periods || indexPath->row() < 0 || static_cast<std::size_t>(indexPath->row()) >= periods->count())
        return nullptr;
    return dynamic_cast<const NSDictionary*>(periods->objectAtIndex(indexPath->row()).get());
}

Ref<UITableViewCell> LogsController::tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath)
{
    const bool flightRow = indexPath->section() == kFlights;
    const char* identifier = flightRow ? "LogCell" : "LogTotalCell";
    // The two layouts have separate identifiers, so a recycled cell has the labels its row
    // expects.
    Ref<UITableViewCell> cell = tableView->dequeueReusableCellWithIdentifier(identifier);
    if (!cell)
        cell = layoutCell(identifier, flightRow);
    const bool odd = indexPath->row() % 2 == 1;
    Ref<UIColor> colour = odd ? UIColor::colorWithRed(0.8, 0.8, 1.0, 1.0) : UIColor::whiteColor();
    // Set for each row, also to none, because a recycled cell still carries the arrow of the row
    // it showed before.
    cell->setAccessoryType(indexPath->section() == kMonths || indexPath->section() == kYears
                               ? UITableViewCellAccessoryDisclosureIndicator
                               : UITableViewCellAccessoryNone);
    if (flightRow) {
        const NSArray* flights = content_.flightsThisMonth();
        // The table may ask for a row the content no longer has; it gets a cell without new
        // values.
        if (static_cast<std::size_t>(indexPath->row()) >= flights->count())
            return cell;
        const auto* record = dynamic_cast<const NSDictionary*>(flights->objectAtIndex(indexPath->row()).get());
        const NSDictionary* times = timesOf(record);
        const Ref<NSNumber> blockOff = timeIn(times, "blockOffDate"), blockOn = timeIn(times, "blockOnDate");
        setLabel(cell.get(), 1, TimeController::formatFlightDate(blockOff.get()));
        setLabel(cell.get(), 2, TimeController::formatFlightTime(blockOff.get()));
        setLabel(cell.get(), 3, placeOf(record, "departure"));
        setLabel(cell.get(), 4, TimeController::formatFlightTime(blockOn.get()));
        setLabel(cell.get(), 5, placeOf(record, "arrival"));
        setLabel(cell.get(), 6, TimeController::formattedTotalForStartInterval(blockOff.get(), blockOn.get()));
        const Ref<NSString> aircraft = V::stringIn(record, "aircraft_callsign");
        setLabel(cell.get(), 7, aircraft ? aircraft->text() : std::string());
        setLabel(cell.get(), 8, formatted("%lld", LogbookContent::landingsOf(record)));
        // While flights are being picked, the chosen rows are yellow and the odd ones turn from
        // blue to grey, which also shows that a tap now selects.
        if (NSMutableArray* selected = selectedFlights()) {
            if (indexOfRecord(selected, record) != static_cast<std::size_t>(-1))
                colour = UIColor::colorWithRed(1.0, 0.9, 0.0, 1.0);
            else if (odd)
                colour = UIColor::colorWithRed(0.8, 0.8, 0.8, 1.0);
        }
    } else if (indexPath->section() == kTotals) {
        setLabel(cell.get(), 1, "Total");
        setLabel(cell.get(), 2, formatted("%lld", content_.totalLandings()));
        // The formatter takes seconds, while the running total is kept in minutes. The periods
        // below already hold seconds and are passed as they are.
        setLabel(cell.get(), 3, TimeController::formattedTotalForDelta(content_.totalTimeInMinutes() * 60.0));
    } else if (const NSDictionary* period = periodAt(indexPath)) {
        int year = 0, month = 0;
        getYear(&year, &month, nullptr, V::doubleIn(period, "periodStart"));
        setLabel(cell.get(), 1,
                 indexPath->section() == kMonths ? localized(formatted("M_%i", month)) + formatted(" %i", year)
                                                 : formatted("%i", year));
        setLabel(cell.get(), 2, formatted("%lld", V::integerIn(period, "landingCount")));
        setLabel(cell.get(), 3, TimeController::formattedTotalForDelta(V::doubleIn(period, "flightTime")));
    }
    // Left to the end because the selection may have changed the colour; a recycled cell has to
    // lose its old one.
    cell->setBackgroundColor(colour);
    return cell;
}

void LogsController::tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    if (indexPath->section() == kFlights) {
        const NSArray* flights = content_.flightsThisMonth();
        if (static_cast<std::size_t>(indexPath->row()) >= flights->count())
            return;
        // Held by a reference of its own, so the record stays alive whatever happens to the list
        // in the meantime.
        Ref<NSObject> record = flights->objectAtIndex(indexPath->row());
        // During a selection a tap switches the flight in or out and opens nothing.
        if (NSMutableArray* selected = selectedFlights()) {
            const std::size_t index = indexOfRecord(selected, record.get());
            if (index != static_cast<std::size_t>(-1))
                selected->removeObjectAtIndex(index);
            else
                selected->addObject(record);
            tableView->reloadData();
            return;
        }
        // Checked before openFlight and not left to pushIfTop: openFlight would already have
        // replaced the flight being edited with one whose editor is not shown.
        if (isTopOfStack())
            openFlight(dynamic_cast<const NSDictionary*>(record.get()));
        return;
    }
    const NSDictionary* period = periodAt(indexPath);
    if (!period)
        return;
    int year = 0, month = 0;
    getYear(&year, &month, nullptr, V::doubleIn(period, "periodStart"));
    Ref<LogsController> screen = createController();
    screen->setControllerYear(year);
    // A year is passed as month 0, which is how the new screen knows to show a whole year.
    screen->setControllerMonth(indexPath->section() == kMonths ? month : 0);
    // Opens the new screen's own connection before the push, since its first appearance already
    // loads from it.
    screen->initializeDB();
    pushIfTop(screen);
}

void LogsController::openFlight(const NSDictionary* record)
{
    // A copy, so the record in the list stays unchanged while the editor is open. It keeps the
    // "id", by which takeBackEdit updates the same row.
    editingFlight_ = NSMutableDictionary::dictionaryWithDictionary(record);
    // Copied separately because copying a dictionary leaves nested ones shared, and the editor
    // would otherwise work on the times of the listed record.
    Ref<NSMutableDictionary> times = NSMutableDictionary::dictionaryWithDictionary(timesOf(record));
    V::put(editingFlight_.get(), "times", times);
    editingController_ = TimeController::createTimerController();
    editingController_->setPersistentState(times.get());
    const Ref<NSString> aircraft = V::stringIn(record, "aircraft_callsign");
    // An empty callsign is passed as null, so the editor sees no aircraft at all and not one with
    // an empty name.
    editingController_->setAircraftIdent(aircraft && !aircraft->text().empty() ? aircraft : nullptr);
    editingController_->storeCrew(V::stringIn(record, "crew"));
    editingController_->storeRemarks(V::stringIn(record, "remarks"));
    pushIfTop(editingController_);
}

// The other half of openFlight and addLogEntry: it collects what the editor holds and stores it
// under the id kept in editingFlight_. It runs at each appearance and returns at once when no
// editor was open.
void LogsController::takeBackEdit()
{
    if (!editingController_ || !editingFlight_)
        return;
    V::put(editingFlight_.get(), "times", editingController_->persistentState());
    // A cleared field has to be stored as an empty text. updateRecord leaves a text column alone
    // when the record does not have it, so the old value would otherwise stay in the row.
    const auto textOrEmpty = [](Ref<NSString> text) { return text ? text : nsString(""); };
    V::put(editingFlight_.get(), "aircraft_callsign", textOrEmpty(editingController_->aircraftIdent()));
    V::put(editingFlight_.get(), "crew", textOrEmpty(editingController_->getTheCrew()));
    V::put(editingFlight_.get(), "remarks", textOrEmpty(editingController_->getTheRemark()));
    if (!updateRecord(editingFlight_.get()))
        Diagnostics::report(Diagnostics::Level::error, kArea, "The edited flight could not be stored.");
    // Both are let go together, so the next appearance does not write the same flight again.
    editingController_.reset();
    editingFlight_.reset();
}

// Stores the new flight before its editor opens, so that from then on it is edited like an
// existing one. The row exists even when nothing is entered.
void LogsController::addLogEntry()
{
    Ref<NSMutableDictionary> times = NSMutableDictionary::dictionaryWithCapacity(1);
    V::putInteger(times.get(), "landingCount", 1);
    Ref<NSMutableDictionary> record = NSMutableDictionary::dictionaryWithCapacity(2);
    V::put(record.get(), "times", times);
    if (!updateRecord(record.get()))
        return;
    // SQLite keeps the last inserted id per connection, so it has to be read here before another
    // insert on the same one. With it in the record, takeBackEdit updates this row and does not
    // add a second.
    V::put(record.get(), "id", nsString(formatted("%lld", db_->getLastInsertedID())));
    editingFlight_ = record;
    editingController_ = TimeController::createTimerController();
    editingController_->setPersistentState(times.get());
    pushIfTop(editingController_);
}

UITableViewCellEditingStyle LogsController::tableView_editingStyleForRowAtIndexPath(UITableView*,
                                                                                   NSIndexPath* indexPath)
{
    // Months, years and totals are computed from flights and have no row of their own to delete.
    return indexPath->section() == kFlights ? UITableViewCellEditingStyleDelete : UITableViewCellEditingStyleNone;
}

bool LogsController::tableView_shouldIndentWhileEditingRowAtIndexPath(UITableView*, NSIndexPath* indexPath)
{
    return indexPath->section() == kFlights;
}

void LogsController::tableView_commitEditingStyle(UITableView* tableView, UITableViewCellEditingStyle style,
                                                  NSIndexPath* indexPath)
{
    if (style != UITableViewCellEditingStyleDelete || indexPath->section() != kFlights || indexPath->row() < 0)
        return;
    // The flight leaves the content first, which also yields the record whose id is needed for the
    // database.
    const Ref<NSDictionary> record = content_.removeFlight(static_cast<std::size_t>(indexPath->row()));
    if (!record)
        return;
    if (!deleteRecord(record.get()))
        Diagnostics::report(Diagnostics::Level::error, kArea, "The flight could not be deleted.");
    // Runs whether or not the statement succeeded, because the content has already lost the row
    // and the table must agree with it.
    tableView->reloadData();
    // The late reload keeps the screen too: it is the table's data source.
    Ref<UITableView> table(tableView);
    Ref<LogsController> screen(this);
    NSRunLoop::mainRunLoop()->performAfterDelay([table, screen] { table->reloadData(); }, 1.0);
}

void LogsController::editFlights(NSObject*)
{
    // The way out of deleting: the Done button set by the action sheet calls this method again
    // while the table is in editing mode.
    if (tableView()->isEditing()) {
        setEditing(false, true);
        updateNavigationButton();
        return;
    }
    // Month and year screens have no menu; their Edit button switches editing on and off directly.
    if (!content_.isRoot()) {
        setEditing(!isEditing(), true);
        return;
    }
    // Without flights in the list the menu leaves the delete entry out.
    const bool canDelete = content_.flightsThisMonth()->count() > 0;
    // The titles are more than labels: actionSheet_didDismissWithButtonIndex finds the chosen
    // action by comparing them, so a change has to be made in both places.
    flightsOptionsSheet_ = makeRef<UIActionSheet>(
        nsString("Choose an action :"), this, nsString("Cancel"), canDelete ? nsString("Delete log entry") : nullptr,
        std::vector<Ref<NSString>>{nsString("Add log entry"), nsString("Send log by email"),
                                   nsString("Set initial time & landings")});
    if (isTablet() || !view()->window())
        flightsOptionsSheet_->showInView(view());
    else
        flightsOptionsSheet_->showInView(view()->window());
}

void LogsController::sendLogByEmailOptions()
{
    sendByEmailSheet_ = makeRef<UIActionSheet>(nsString("Choose flights to send:"), this, nsString("Cancel"),
                                               nsString("All flights"),
                                               std::vector<Ref<NSString>>{nsString("Select flights")});
    sendByEmailSheet_->showInView(view());
}

void LogsController::actionSheet_didDismissWithButtonIndex(UIActionSheet* actionSheet, long buttonIndex)
{
    const NSString* title = actionSheet->buttonTitleAtIndex(buttonIndex);
    // Copied before the sheet is let go below, since the title belongs to it. A button without a
    // title gives an empty choice, which like "Cancel" matches no action.
    const std::string choice = title ? title->text() : std::string();
    if (actionSheet == flightsOptionsSheet_.get())
        flightsOptionsSheet_.reset();
    if (actionSheet == sendByEmailSheet_.get())
        sendByEmailSheet_.reset();
    if (choice == "Delete log entry") {
        setEditing(true, true);
        // Replaces the Edit button while rows can be deleted. editFlights puts the usual one back
        // when it ends the editing.
        navigationItem()->setRightBarButtonItem(UIBarButtonItem::itemWithSystemItem(
            UIBarButtonSystemItemDone, [this](UIBarButtonItem*) { editFlights(nullptr); }));
    } else if (choice == "Add log entry") {
        addLogEntry();
    } else if (choice == "Send log by email") {
        sendLogByEmailOptions();
    } else if (choice == "Set initial time & landings") {
        pushIfTop(InitialTimeAndLandingsController::tempController());
    } else if (choice == "All flights") {
        sendLogByEmail();
    } else if (choice == "Select flights") {
        // The empty list switches all the screens to picking flights; the reload gives the rows
        // their selection colours.
        selection() = NSMutableArray::arrayWithCapacity(100);
        updateNavigationButton();
        tableView()->reloadData();
    }
}

void LogsController::commitSelectedFlights(NSObject*)
{
    // The root of this stack mails them: the screen that stays once a month or year is gone.
    UINavigationController* navigation = navigationController();
    // Falls back to this screen when there is no navigation stack or its first screen is of
    // another kind.
    auto* root = navigation && !navigation->viewControllers().empty()
                     ? dynamic_cast<LogsController*>(navigation->viewControllers().front().get())
                     : nullptr;
    (root ? root : this)->sendLogByEmail();
    // Cleared after the mail has been composed, because sendLogByEmail reads the selection to know
    // which flights to send.
    selection().reset();
    // A month or year screen returns to the root, which sets its button and colours anew as it
    // appears. The root itself will not appear again and does both right here.
    if (!content_.isRoot()) {
        if (UINavigationController* navigation = navigationController())
            navigation->popToRootViewControllerAnimated(true);
        return;
    }
    updateNavigationButton();
    tableView()->reloadData();
}

void LogsController::sendLogByEmail()
{
    // A selection with nothing picked still counts as one, so it mails an empty log and not the
    // whole logbook.
    if (NSMutableArray* selected = selectedFlights())
        mailFlights(selected);
    else
        mailFlights(allFlights().get());
}

// Sends the same records twice in one mail: as a text attachment that can be imported again and as
// an HTML table to read.
void LogsController::mailFlights(const NSArray* flights)
{
    // Checked before the composer is made; without a mail account the user gets an alert and
    // nothing is presented.
    if (!MFMailComposeViewController::canSendMail()) {
        makeRef<UIAlertView>(nsString("Error"),
                             nsString("Your device is currently not configured to send mails. Please setup an email "
                                      "account before trying to send data by email."),
                             nullptr, nsString("OK"), std::vector<Ref<NSString>>{})
            ->show();
        return;
    }
    auto mail = makeRef<MFMailComposeViewController>();
    // Needed for closing: the composer reports its end to this screen, which then dismisses it.
    mail->setMailComposeDelegate(this);
    const Ref<NSObject> stored = NSUserDefaults::standardUserDefaults()->objectForKey(nsString("defaultEmail").get());
    const auto* recipient = dynamic_cast<const NSString*>(stored.get());
    // The stored address is optional. Without one, or with an empty one, the recipient is left for
    // the user to fill in.
    if (recipient && !recipient->text().empty())
        mail->setToRecipients({recipient->text()});
    mail->setSubject(nsString("Pelindor flight log"));
    mail->addAttachmentData(LogbookExchange::logsToFile(flights).get(), "text/plain", "Flight Logs.txt");
    mail->setMessageBody(LogbookExchange::logsToHTML(flights), true);
    presentModalViewController(mail, true);
}

// Closes the composer whatever the outcome was: sent, saved, cancelled or failed.
void LogsController::mailComposeController_didFinishWithResult(MFMailComposeViewController* controller,
                                                               MFMailComposeResult, NSError*)
{
    UIViewControllerExtras::fixedDismissModal(controller);
}
