/*
 * Runs SQL against one SQLite connection and keeps its cached statements, argument slots and row
 * array in step. A query boxes its arguments into slots, lets a cached or one-time SQLCacheEntry
 * run the text on them, then copies the filled slots to the caller's destinations. The exec path
 * collects rows through a callback into an array that the wrapper keeps, while execBound prepares
 * one statement itself and steps through it. All of these need an open connection, and they hold
 * the lock while they use the shared state.
 */
#include "qlx/sql/SQLWrapper.h"

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNull.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/files/BaseFile.h"
#include "qlx/sql/SQLCacheEntry.h"
#include "qlx/sql/SQLConnection.h"
#include "qlx/sql/SQLFunctionArguments.h"

namespace {

// The library's bits mean nothing to SQLite.
constexpr int32_t kLibraryFlags =
    SQLWrapper::kOpenAtConstruction | SQLWrapper::kLockable | SQLWrapper::kStatementCache;
// 64 digits of 4 bits each make the 256-bit key.
constexpr uint32_t kKeyDigits = 64;

// Plain range comparisons keep the answer independent of the locale and reject bytes above 0x7F
// whether char is signed or not.
bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The key must not be null; open() calls this only when there is one.
bool isHexKey(const BaseString* key)
{
    const std::string_view digits = key->view();
    return digits.size() == kKeyDigits && std::all_of(digits.begin(), digits.end(), isHexDigit);
}

// A table name goes into SQL text, where no parameter can stand for it: only
// identifiers pass, and they go in quoted so that a keyword works too. A new
// pool-owned string, or null.
BaseString* quotedIdentifier(const BaseString* name)
{
    if (!name || !name->isIdentifier())
        return nullptr;
    // The table name order becomes "order" with its quotes, which SQLite reads as a name and not
    // as the keyword.
    return BaseString::stringWithFormat("\"%S\"", name);
}

// Relies on the output kinds being contiguous in the enum, 5 to 9; a new input kind must stay
// outside that range.
bool isOutput(int32_t kind)
{
    return kind >= SQLTypedArgument::intOutput && kind <= SQLTypedArgument::objectOutput;
}

// The slot of an argument: an input boxed into a value owned by the current
// pool (an object argument as it is, null as BaseNull); an output empty.
BaseObject* slotFor(const SQLTypedArgument& argument)
{
    switch (argument.kind) {
    case SQLTypedArgument::int64Input:
        return new (0) BaseNumber(static_cast<long long>(argument.int64Value));
    case SQLTypedArgument::doubleInput:
        return new (0) BaseNumber(argument.doubleValue);
    case SQLTypedArgument::boolInput:
        return new (0) BaseNumber(argument.boolValue);
    case SQLTypedArgument::objectInput:
        // A null object becomes BaseNull, so that an empty slot stands for an output alone.
        return argument.object ? argument.object : BaseNull::null();
    case SQLTypedArgument::textInput:
        return new (0) BaseString(argument.text);
    default:
        return nullptr;
    }
}

// Stores an output slot's value in the argument's destination; false when
// there is no value, or a numeric destination gets something else than a
// number. NULL, read by a lower-case element, gives what NaN gives.
bool storeOutput(const SQLTypedArgument& argument, BaseObject* value)
{
    if (!value)
        return false;
    // An object destination takes the value as it is, BaseNull included; the conversion to a
    // number below concerns the other outputs.
    if (argument.kind == SQLTypedArgument::objectOutput) {
        if (!argument.objectDestination)
            return false;
        *argument.objectDestination = value;
        return true;
    }
    const BaseNumber* number = nullptr;
    if (value == BaseNull::null())
        number = new (0) BaseNumber();
    else if (BaseObject::hasClassName(value, "BaseNumber"))
        number = static_cast<const BaseNumber*>(value);
    if (!number)
        return false;
    switch (argument.kind) {
    case SQLTypedArgument::intOutput:
        if (!argument.intDestination)
            return false;
        *argument.intDestination = number->intValue();
        return true;
    case SQLTypedArgument::int64Output:
        if (!argument.int64Destination)
            return false;
        *argument.int64Destination = number->longLongValue();
        return true;
    case SQLTypedArgument::doubleOutput:
        if (!argument.doubleDestination)
            return false;
        *argument.doubleDestination = number->doubleValue();
        return true;
    case SQLTypedArgument::boolOutput:
        if (!argument.boolDestination)
            return false;
        *argument.boolDestination = number->boolValue();
        return true;
    default:
        return false;
    }
}

// The key of a statement in the cache: the SQL text, 0x01, the format.
BaseString* cacheKey(const char* sql, const char* format)
{
    // The separator keeps the two parts apart: without it "ab" with "c" and "a" with "bc" would
    // share an entry. The format belongs in the key because the same SQL may be read in different
    // ways. A null format gives the same key as an empty one.
    auto* key = new (0) BaseString(sql);
    key->appendBytes("\x01", 1);
    if (format)
        key->appendBytes(format);
    return key;
}

// True when the names kept from the previous row fit this one in number, order and spelling, so
// they can serve as its keys again. A null name counts as an empty text.
bool hasColumnNames(const BaseArray* known, int count, const char* const* names)
{
    if (!known || known->count() != static_cast<uint32_t>(count))
        return false;
    for (int i = 0; i < count; ++i) {
        const auto* name = static_cast<const BaseString*>(known->objectAtIndex(static_cast<uint32_t>(i)));
        if (std::strcmp(name->cString(), names[i] ? names[i] : "") != 0)
            return false;
    }
    return true;
}

// SQLite calls this for each use of the function in SQL; the user data is the heap copy that
// defineFunction registered. A NaN answer reaches SQL as NULL, as SQLite does for every real
// result.
void callRealFunction(sqlite3_context* context, int count, sqlite3_value** values)
{
    const auto& function = *static_cast<const SQLWrapper::RealFunction*>(sqlite3_user_data(context));
    sqlite3_result_double(context, function(SQLFunctionArguments(reinterpret_cast<void* const*>(values), count)));
}

// SQLite calls this once it drops the function: when the connection closes, the function is
// replaced or its definition fails.
void destroyRealFunction(void* function)
{
    delete static_cast<SQLWrapper::RealFunction*>(function);
}

}  // namespace

SQLWrapper::SQLWrapper(BaseString* path, int32_t flags, const char* creationSQL, BaseString* key)
    : path_(retain(path)), flags_(flags), statementCache_(new BaseDictionary()), key_(retain(key))
{
    // The script runs through an uncached entry, since cacheEnabled_ is still false here. The
    // connection is closed whatever the outcome, so the file is no longer open when a failed
    // script has it removed.
    if (creationSQL && path_) {
        BaseAutoreleasePool pool;
        if (!BaseFile::openFile(path_, BaseFileModeAny)->isRegularFile()) {
            BaseFile::openFile(path_, BaseFileModeTruncate);
            const bool created = open() && query(creationSQL, nullptr, nullptr, 0);
            close();
            if (!created)
                (void)BaseFile::removeItemAtPath(path_, 0);
        }
    }
    if (flags_ & kOpenAtConstruction) {
        // Checked below: no database without an open.
        (void)open();
        if (database_)
            cacheEnabled_ = (flags_ & kStatementCache) != 0;
    }
    // The steps above need no mutex, as no other thread can have the wrapper during its
    // construction.
    if (flags_ & kLockable)
        makeLockable();
}

SQLWrapper::~SQLWrapper()
{
    // Must come first: close() still uses the statement cache released below.
    close();
    release(statementCache_);
    release(execRows_);
    release(path_);
    release(key_);
}

const char* SQLWrapper::className() const
{
    return "SQLWrapper";
}

bool SQLWrapper::open()
{
    BaseCollectionLocker locker(this);
    if (database_)
        return true;
    if (!path_ || (key_ && !isHexKey(key_)))
        return false;
    // The reason of a failure is not reported: the answer is false.
    std::string error;
    // The library's own bits are masked out, leaving SQLite just its open flags. The handle stays
    // local until the key has proved right, so a failure closes it on return and database_ remains
    // null.
    SQLDatabaseHandle opened = SQLConnection::open(path_->cString(), flags_ & ~kLibraryFlags, error);
    if (!opened)
        return false;
    // The key has to be applied before the first read. Applying it does not tell whether it is
    // right; only reading the database does.
    if (key_ && !(SQLConnection::useKey(opened.get(), key_->view(), error) &&
                  SQLConnection::isReadable(opened.get(), error)))
        return false;
    database_ = std::move(opened);
    return true;
}

void SQLWrapper::close()
{
    BaseCollectionLocker locker(this);
    // The cached entries go first because SQLite cannot fully close a connection while prepared
    // statements on it remain. On a closed wrapper both steps do nothing.
    statementCache_->removeAllObjects();
    database_.reset();
}

// Switching the cache off leaves its entries in place, to be found again when it is switched on.
// The setting itself survives a close and a later open.
void SQLWrapper::setStatementCacheEnabled(bool enabled)
{
    BaseCollectionLocker locker(this);
    if (database_)
        cacheEnabled_ = enabled;
}

void SQLWrapper::clearStatementCache()
{
    BaseCollectionLocker locker(this);
    statementCache_->removeAllObjects();
}

bool SQLWrapper::resetDatabase()
{
    BaseCollectionLocker locker(this);
    // close() and open() lock again inside this lock, which works because the mutex is recursive.
    // The connection must be gone before its file is truncated.
    close();
    if (path_) {
        BaseAutoreleasePool pool;
        BaseFile::openFile(path_, BaseFileModeTruncate);
    }
    return open();
}

int64_t SQLWrapper::lastInsertRowId()
{
    BaseCollectionLocker locker(this);
    // An open connection without any insert yet answers 0, which differs from the -1 of a closed
    // one.
    return database_ ? sqlite3_last_insert_rowid(database_.get()) : -1;
}

bool SQLWrapper::defineFunction(const char* name, int argumentCount, RealFunction function)
{
    BaseCollectionLocker locker(this);
    // An empty std::function is refused here, since calling it later would throw from inside
    // SQLite's callback.
    if (!database_ || !name || !function)
        return false;
    // SQLite owns the copy from here on, and destroys it also when the
    // definition fails.
    return sqlite3_create_function_v2(database_.get(), name, argumentCount, SQLITE_ANY,
                                      new RealFunction(std::move(function)), callRealFunction, nullptr, nullptr,
                                      destroyRealFunction) == SQLITE_OK;
}

bool SQLWrapper::copyInto(SQLWrapper* target)
{
    if (!target || target == this)
        return false;
    BaseCollectionLocker locker(this);
    BaseCollectionLocker targetLocker(target);
    if (!database_ || !target->database_)
        return false;
    sqlite3_backup* backup = sqlite3_backup_init(target->database_.get(), "main", database_.get(), "main");
    if (!backup)
        return false;
    // A page count of -1 copies all remaining pages in this one step, so success is SQLITE_DONE
    // and not SQLITE_OK. The finish call stands first in the condition because it must run after a
    // failed step too, to free the backup.
    const int stepped = sqlite3_backup_step(backup, -1);
    return sqlite3_backup_finish(backup) == SQLITE_OK && stepped == SQLITE_DONE;
}

// SQLite leaves autocommit mode for the length of an explicit transaction, so 0 means that one is
// open. The connection must be open.
bool SQLWrapper::isInTransaction() const
{
    return sqlite3_get_autocommit(database_.get()) == 0;
}

void SQLWrapper::rollBackIfOpened(bool wasInTransaction)
{
    // A script that stopped after its "BEGIN" would leave every later
    // statement inside its transaction, holding the write lock.
    if (!wasInTransaction && isInTransaction())
        sqlite3_exec(database_.get(), "ROLLBACK;", nullptr, nullptr, nullptr);
}

bool SQLWrapper::query(const char* sql, const char* format, const SQLTypedArgument* arguments, uint32_t count)
{
    BaseAutoreleasePool pool;
    BaseCollectionLocker locker(this);
    if (!database_ || !sql || (count > 0 && !arguments))
        return false;
    std::vector<BaseObject*> slots(count);
    for (uint32_t i = 0; i < count; ++i) {
        // Kinds outside 0 to 9 are refused here, because slotFor would take them for outputs and
        // leave their slots empty.
        if (arguments[i].kind < SQLTypedArgument::int64Input || arguments[i].kind > SQLTypedArgument::objectOutput)
            return false;
        slots[i] = slotFor(arguments[i]);
    }

    // The limit is the size of argumentSlots_: with 7 arguments a statement can be cached, with 8
    // it runs through a one-time entry.
    const bool cached = cacheEnabled_ && count <= kMaxCachedArguments;
    BaseRef<SQLCacheEntry> oneTime;
    SQLCacheEntry* entry = nullptr;
    BaseString* key = nullptr;
    if (cached) {
        // Slots past this query's count must not hold another query's values.
        std::fill(std::begin(argumentSlots_), std::end(argumentSlots_), nullptr);
        // A cached entry keeps using the argument vector it was built with, so the values of each
        // run must go into this same member array.
        std::copy(slots.begin(), slots.end(), argumentSlots_);
        key = cacheKey(sql, format);
        entry = static_cast<SQLCacheEntry*>(statementCache_->objectForKey(key));
        if (entry) {
            // A reused entry still stands where its last run ended.
            entry->rewind();
        } else {
            entry = new SQLCacheEntry(sql, format, argumentSlots_, count, true);
            statementCache_->setObjectForKey(entry, key);
            // Gives up the reference from new; the cache's own keeps the entry alive.
            release(entry);
        }
    } else {
        // This entry works on the local vector directly, which therefore must neither be resized
        // nor go away before it; being declared earlier, the vector is destroyed later.
        oneTime = adoptRef(new SQLCacheEntry(sql, format, slots.data(), count, false));
        entry = oneTime.get();
    }

    // Taken before the run to tell whose transaction is open afterwards. A failing "BEGIN; INSERT
    // ..." is rolled back if none was open, while a transaction that the caller began earlier
    // stays open for the caller to end.
    const bool wasInTransaction = isInTransaction();
    bool succeeded = entry->run(database_.get());
    if (cached) {
        // Brings the values that the run read back to where the storing loop looks, so both paths
        // end alike.
        std::copy(argumentSlots_, argumentSlots_ + count, slots.begin());
        // The rest of its text is gone with this call: it cannot run again.
        if (!entry->isPreparedToEnd())
            statementCache_->removeObjectForKey(key);
    }
    if (!succeeded)
        rollBackIfOpened(wasInTransaction);

    for (uint32_t i = 0; i < count; ++i) {
        if (isOutput(arguments[i].kind))
            succeeded = storeOutput(arguments[i], slots[i]) && succeeded;
    }
    return succeeded;
}

bool SQLWrapper::exec(const char* sql, BaseArray** rows)
{
    BaseAutoreleasePool pool;
    BaseCollectionLocker locker(this);
    if (!execRows_)
        execRows_ = new BaseArray();
    // Empties the array before the checks, so rows handed out by an earlier call disappear even
    // when this call fails at once.
    execRows_->removeAllObjects();
    if (!database_ || !sql)
        return false;
    const bool wasInTransaction = isInTransaction();
    const bool succeeded = sqlite3_exec(database_.get(), sql, appendExecRow, this, nullptr) == SQLITE_OK;
    if (!succeeded)
        rollBackIfOpened(wasInTransaction);
    // Reached after a failure too, so the caller gets the rows read up to then. With a null
    // variable and no rows, the caller gets an empty array, not null.
    if (rows) {
        if (!*rows)
            *rows = execRows_;
        else if (*rows != execRows_)  // a variable still holding the last rows
            (*rows)->addObjectsFromArray(execRows_);
    }
    // The names serve one run; the rows hold on to the keys they use.
    release(execColumnNames_);
    execColumnNames_ = nullptr;
    return succeeded;
}

bool SQLWrapper::bindAll(sqlite3_stmt* statement, const BaseArray* parameters)
{
    const uint32_t count = parameters ? parameters->count() : 0;
    // Too few or too many values fail before anything is bound: "a = ? AND b = ?" takes exactly
    // two. A null array counts as no values.
    if (sqlite3_bind_parameter_count(statement) != static_cast<int>(count))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        BaseObject* value = parameters->objectAtIndex(i);
        // SQLite numbers parameters from 1, the array from 0.
        const int index = static_cast<int>(i) + 1;
        // Stays as it is for a value of none of the types below, a null pointer included, and so
        // makes the binding fail.
        int result = SQLITE_MISUSE;
        if (auto* text = dynamic_cast<BaseString*>(value))
            result = sqlite3_bind_text(statement, index, text->cString(), static_cast<int>(text->length()),
                                       SQLITE_TRANSIENT);
        else if (auto* number = dynamic_cast<BaseNumber*>(value))
            result = number->kind() == BaseNumber::kindDouble
                         ? sqlite3_bind_double(statement, index, number->doubleValue())
                         : sqlite3_bind_int64(statement, index, number->longLongValue());
        else if (dynamic_cast<BaseNull*>(value))
            result = sqlite3_bind_null(statement, index);
        if (result != SQLITE_OK)
            return false;
    }
    return true;
}

bool SQLWrapper::execBound(const char* sql, const BaseArray* parameters, BaseArray* rows)
{
    BaseAutoreleasePool pool;
    BaseCollectionLocker locker(this);
    if (!database_ || !sql)
        return false;
    SQLStatement statement;
    const char* rest = nullptr;
    std::string error;
    // A text without a statement, such as a blank one, prepares successfully but gives a null
    // statement, hence the second check.
    if (!SQLConnection::prepare(database_.get(), sql, statement, &rest, error) || !statement)
        return false;
    // The values belong to one statement; a second one would run unbound.
    while (*rest == ' ' || *rest == ';' || *rest == '\n' || *rest == '\t' || *rest == '\r')
        ++rest;
    // "DELETE FROM t;" with trailing blanks passes; "DELETE FROM t; SELECT 1" is refused before
    // its first statement has run.
    if (*rest || !bindAll(statement.get(), parameters))
        return false;
    sqlite3_stmt* prepared = statement.get();
    const int columns = sqlite3_column_count(prepared);
    // Made once and shared as keys by all rows; the pool of this call owns them, and the
    // dictionaries keep them beyond it.
    std::vector<BaseString*> names;
    for (int i = 0; i < columns; ++i)
        names.push_back(new (0) BaseString(sqlite3_column_name(prepared, i)));
    int step;
    while ((step = sqlite3_step(prepared)) == SQLITE_ROW) {
        auto* row = new BaseDictionary();
        for (int i = 0; i < columns; ++i) {
            // SQLite's text pointer is good only until the next step, so the BaseString has to be
            // made within this turn.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(prepared, i));
            if (text)  // a NULL column has no entry
                row->setObjectForKey(new (0) BaseString(text), names[static_cast<std::size_t>(i)]);
        }
        if (rows)
            rows->addObject(row);
        release(row);
    }
    // The loop also ends on an error or a busy database; SQLITE_DONE alone means that every row
    // was read.
    return step == SQLITE_DONE;
}

// The callback form that sqlite3_exec wants, with the wrapper as its context. The answer 0 lets
// the run go on; any other would abort it.
int SQLWrapper::appendExecRow(void* wrapper, int count, char** texts, char** names)
{
    static_cast<SQLWrapper*>(wrapper)->appendExecRow(count, texts, names);
    return 0;
}

void SQLWrapper::appendExecRow(int count, const char* const* texts, const char* const* names)
{
    // Made once for the rows of a statement; a text of several statements
    // gets the names of each.
    if (!hasColumnNames(execColumnNames_, count, names)) {
        release(execColumnNames_);
        execColumnNames_ = (new BaseArray())->initWithCStrings(names, static_cast<uint32_t>(count));
    }
    auto* row = new BaseDictionary();
    for (int i = 0; i < count; ++i) {
        if (!texts[i])
            continue;  // a NULL column has no entry
        auto* text = new BaseString(texts[i]);
        row->setObjectForKey(text, static_cast<BaseString*>(execColumnNames_->objectAtIndex(static_cast<uint32_t>(i))));
        release(text);
    }
    execRows_->addObject(row);
    release(row);
}

bool SQLWrapper::deleteAllFromTable(const char* table)
{
    BaseAutoreleasePool pool;
    BaseCollectionLocker locker(this);
    BaseString* name = quotedIdentifier(BaseString::stringWithCString(table));
    if (!database_ || !name)
        return false;
    BaseString* sql = BaseString::stringWithFormat("DELETE FROM %S;", name);
    // Needs no rollback, as this single statement begins no transaction that could stay open.
    return sqlite3_exec(database_.get(), sql->cString(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

int64_t SQLWrapper::countRows(BaseString* table, BaseString* condition)
{
    BaseAutoreleasePool pool;
    BaseString* name = quotedIdentifier(table);
    if (!name)
        return 0;
    BaseString* sql = BaseString::stringWithFormat("SELECT count(*) FROM %S", name);
    if (condition)
        sql->appendFormat(" WHERE %S", condition);
    // For table t and condition "a > 1" the text is SELECT count(*) FROM "t" WHERE a > 1. The lock
    // is left to query().
    int64_t count = 0;
    const SQLTypedArgument output = SQLTypedArgument::into(&count);
    return query(sql->cString(), ":L", &output, 1) ? count : 0;
}

BaseArray* SQLWrapper::selectAll(BaseString* table, BaseString* condition)
{
    BaseAutoreleasePool pool;
    BaseString* name = quotedIdentifier(table);
    if (!name)
        return nullptr;
    BaseString* sql = BaseString::stringWithFormat("SELECT * from %S", name);
    if (condition)
        sql->appendFormat(" WHERE %S", condition);
    // Starting from null makes exec() hand out the wrapper's own array, which outlives this call's
    // pool but is refilled by the next exec(). An empty table gives an empty array, so null means
    // failure.
    BaseArray* rows = nullptr;
    return exec(sql->cString(), &rows) ? rows : nullptr;
}
