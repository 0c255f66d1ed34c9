// SQLWrapper, the base library's object for one SQLite database file.
//
// `query` runs SQL text whose "?" parameters and result columns are described
// by a type format (see SQLFormatElement and SQLIncrementElement) and typed
// arguments, optionally through a cache of prepared statements; `exec` runs
// SQL text through SQLite's one-step execution and gives every row as a
// dictionary of texts. Failures are false, 0, null or -1 answers; nothing is
// printed, so neither SQL text nor a key reaches a log. A `query` or `exec`
// that fails after beginning a transaction of its own rolls it back, so the
// connection is not left holding its write lock.
//
// The construction flags are SQLite's open flags (read-only 0x1, read-write
// 0x2, read-write-create 0x6) and the library's bits below. With the lockable
// bit, every operation holds the wrapper's recursive mutex for its whole
// duration, so one wrapper can be shared between threads; without it a
// wrapper belongs to one thread at a time.
//
// The one encrypted database opens with its key: 64 hexadecimal digits, a
// 256-bit key given to the encryption extension as the raw key itself.
#pragma once

#include <cstdint>
#include <functional>

#include "qlx/core/BaseLockableCollection.h"
#include "qlx/core/BaseObject.h"
#include "qlx/sql/SQLDatabaseHandle.h"
#include "qlx/sql/SQLTypedArgument.h"

class BaseArray;
class BaseDictionary;
class BaseString;
class SQLFunctionArguments;
struct sqlite3_stmt;

class SQLWrapper : public BaseObject, public BaseLockableCollection {
public:
    static constexpr int32_t kOpenAtConstruction = 0x10000000;
    static constexpr int32_t kLockable = 0x20000000;
    // Takes effect only when the database was opened at construction.
    static constexpr int32_t kStatementCache = 0x40000000;
    // Statements with more arguments are never cached.
    static constexpr uint32_t kMaxCachedArguments = 7;

    // With creation SQL and no regular file at the path, the file is created
    // empty, opened, given the creation SQL (a script such as "BEGIN;
    // CREATE TABLE ...; COMMIT;") and closed; a script that fails removes the
    // file again, so that the next construction runs it anew. The key is
    // retained; a key that is not 64 hexadecimal digits never opens.
    SQLWrapper(BaseString* path, int32_t flags, const char* creationSQL, BaseString* key = nullptr);
    // Closes the database.
    ~SQLWrapper() override;

    SQLWrapper(const SQLWrapper&) = delete;
    SQLWrapper& operator=(const SQLWrapper&) = delete;

    const char* className() const override;

    // Opens the path with the open flags and a busy timeout of 1000 ms (true
    // when already open). With a key, the database must also be readable
    // with it: a wrong key is a failure, not unreadable rows later.
    [[nodiscard]] bool open();
    // Empties the statement cache, then closes the connection.
    void close();
    // Takes effect only while the database is open.
    void setStatementCacheEnabled(bool enabled);
    void clearStatementCache();
    // Closes, truncates the file to zero bytes and opens again; true when the
    // database was reopened.
    [[nodiscard]] bool resetDatabase();
    // SQLite's last inserted row id, -1 when the database is closed.
    int64_t lastInsertRowId();
    // The open connection (null when closed).
    sqlite3* handle() const { return database_.get(); }

    // A function of the program's own for this connection's SQL text, of
    // `argumentCount` arguments (any text encoding) and a real answer; it
    // lasts until the connection closes. False when the database is closed
    // or SQLite refuses the definition.
    using RealFunction = std::function<double(const SQLFunctionArguments& arguments)>;
    [[nodiscard]] bool defineFunction(const char* name, int argumentCount, RealFunction function);
    // Copies every page of this database over the target's in one step of
    // SQLite's online backup; a copy that fails leaves the target as it was.
    // False when either database is closed.
    [[nodiscard]] bool copyInto(SQLWrapper* target);

    // Runs every statement of the text (NUL-terminated, as is the format),
    // binding the inputs and reading the rows as the format says. Outputs
    // receive values only at the end, and only from a run that read them: an
    // output left without a value makes the answer false and stays as it
    // was. Values read are owned by the caller's autorelease pool, which the
    // caller must have. True when every statement ran and every output
    // received a value; false at once when the database is closed.
    [[nodiscard]] bool query(const char* sql, const char* format, const SQLTypedArgument* arguments, uint32_t count);
    // Runs the text through SQLite's one-step execution; each result row is a
    // BaseDictionary from column name to a BaseString of the column's text,
    // a NULL column left out. When `rows` holds null it receives the
    // wrapper's own row array, which the next `exec` empties and refills;
    // when it holds another array the rows are appended to it. The rows read
    // before a failure stay.
    // True when SQLite reports success.
    [[nodiscard]] bool exec(const char* sql, BaseArray** rows);
    // One statement whose "?" parameters take the values in order (a
    // BaseString as text, a BaseNumber as an integer or a double, BaseNull as
    // NULL); its rows, dictionaries of texts as `exec` gives them, are
    // appended to `rows` (null: dropped). False when the text is not exactly
    // one statement, a value does not fit its placeholder or SQLite fails;
    // the rows read before a failure stay.
    [[nodiscard]] bool execBound(const char* sql, const BaseArray* parameters, BaseArray* rows);
    // "DELETE FROM" the table; false for a name that is not an identifier.
    [[nodiscard]] bool deleteAllFromTable(const char* table);
    // The row count of the table, with the condition (SQL text of the
    // program's own, which may end in an ORDER BY clause) as its WHERE
    // clause; 0 on failure or for a table name that is not an identifier.
    int64_t countRows(BaseString* table, BaseString* condition);
    // Every row of the table, as `exec` gives them (the wrapper's own row
    // array); null on failure or for a table name that is not an identifier.
    BaseArray* selectAll(BaseString* table, BaseString* condition);

private:
    [[nodiscard]] bool bindAll(sqlite3_stmt* statement, const BaseArray* parameters);
    static int appendExecRow(void* wrapper, int count, char** texts, char** names);
    void appendExecRow(int count, const char* const* texts, const char* const* names);
    // Ends a transaction that a failed text began and left open.
    void rollBackIfOpened(bool wasInTransaction);
    bool isInTransaction() const;

    bool cacheEnabled_ = false;
    BaseString* path_;
    int32_t flags_;
    SQLDatabaseHandle database_;
    BaseDictionary* statementCache_;
    // The argument vector of a cached statement.
    BaseObject* argumentSlots_[kMaxCachedArguments] = {};
    BaseArray* execRows_ = nullptr;
    // The column names of the running `exec`.
    BaseArray* execColumnNames_ = nullptr;
    BaseString* key_;
};
