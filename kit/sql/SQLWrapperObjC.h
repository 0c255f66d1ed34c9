#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "kit/sql/SQLRow.h"

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Ref.h"
#include "qlx/sql/SQLDatabaseHandle.h"
#include "qlx/sql/SQLStatement.h"

// One SQLite connection of the platform layer. Queries give their rows as
// dictionaries of texts: column name -> column text, with no entry for a NULL
// column. Queries of one wrapper are serialised, so a wrapper may be shared
// between threads. Failures are logged with SQLite's message and answered
// with NO, nil or -1. The connection is opened, keyed and its statements
// prepared as the base library's SQLWrapper does (SQLConnection): the same
// key form and a busy database retried for up to a second.
class SQLWrapperObjC : public NSObject {
public:
    // The largest id of a table that has none (or cannot be read).
    static constexpr long long kNoMaxID = 0x7FFFFFFF;

    // An open wrapper that has answered a check query, or nil. Bit 0x1 of
    // `flags` opens read-write (creating a missing file), otherwise read-only.
    // A key must be 64 characters (a 256-bit key as hexadecimal text); a
    // database that the key (or its absence) does not open gives nil.
    static Ref<SQLWrapperObjC> createSQLWrapperAtPath(Ref<NSString> path, int flags, Ref<NSString> encryptionKey);
    // A wrapper opened read-write (a missing file is created) or read-only; it
    // stays closed when the database cannot be opened.
    static Ref<SQLWrapperObjC> createSQLWrapperForEditableDabaseAtPath(Ref<NSString> path);
    static Ref<SQLWrapperObjC> createSQLWrapperForDabaseAtPath(Ref<NSString> path);

    // The column and value lists of an INSERT for a dictionary of column -> value:
    // `columns` the quoted column names and `values` one placeholder each,
    // both separated by ","; `parameters` the value texts to bind, in the same
    // order (a string as it is, a number as its decimal text, anything else
    // "N/A"). False, with all three nil, when a key is not a plain identifier.
    static bool getColumns(Ref<NSString>& columns, Ref<NSString>& values, Ref<NSMutableArray>& parameters,
                           const NSDictionary* fromDictionary);
    // The SET clause of an UPDATE ("col"=?,...) with the value texts to bind in
    // `parameters`, to which the caller may add those of its WHERE clause; nil
    // (and `parameters` nil) when a key is not a plain identifier.
    static Ref<NSString> getUpdateStatementFromDictionary(const NSDictionary* dictionary,
                                                          Ref<NSMutableArray>& parameters);

    void openDB();
    void openDBRW();
    void closeDB();

    // Runs `query` and appends its rows to `resultStorage` (nil: the rows are
    // dropped); true when SQLite reports success. Without `parameters` the text
    // may hold several statements. With them (an empty array for none) it must
    // be one statement whose placeholders take the texts of `parameters` in
    // order; such a statement is prepared once and kept for its next run.
    [[nodiscard]] bool executeQuery(const NSString* query, NSMutableArray* resultStorage,
                                    const NSArray* parameters = nullptr);
    // Runs one statement as executeQuery does with `parameters` (an empty
    // array for none; nil runs nothing and fails), handing each row to
    // `eachRow` instead of making a dictionary of it: for callers that read
    // numbers or a few columns of many rows. `eachRow` runs under the
    // wrapper's lock, so it must not query this wrapper. False, and logged,
    // as executeQuery would be.
    [[nodiscard]] bool readRows(const NSString* query, const NSArray* parameters,
                                const std::function<void(const SQLRow&)>& eachRow);
    // SQLite's table information, one row per column; nil when the query fails
    // or the name is not a plain identifier.
    Ref<NSArray> getInfoForTable(const NSString* table);
    // The largest `id` of the table, kNoMaxID for an empty or unreadable one.
    long long maxIDFromTable(const NSString* table);
    // -1 when closed.
    long long getLastInsertedID();
    // Whether the open file is no database or a damaged one (SQLite's quick
    // check); false when it is whole, or closed.
    bool isDamaged();

    Ref<NSString> dbPath() const { return dbPath_; }
    void setDbPath(Ref<NSString> dbPath) { dbPath_ = std::move(dbPath); }
    Ref<NSString> key() const { return key_; }
    void setKey(Ref<NSString> key) { key_ = std::move(key); }
    // Where the rows of the running query go; nil outside a query.
    Ref<NSMutableArray> resultsStorage() const { return resultsStorage_; }
    void setResultsStorage(Ref<NSMutableArray> resultsStorage) { resultsStorage_ = std::move(resultsStorage); }

private:
    // Statements kept prepared, by their text; past this many the oldest set
    // is dropped, so texts built per call cannot grow it without bound.
    static constexpr std::size_t kCachedStatements = 32;

    static int appendRowCallback(void* wrapper, int count, char** texts, char** names);

    void open(int flags);
    // Hands `key_` to the encryption extension, never as SQL text.
    bool useKey();
    [[nodiscard]] bool runText(const char* query, std::string& error);
    // Rows go to `eachRow`, else to resultsStorage_ as dictionaries.
    [[nodiscard]] bool runPrepared(const NSString& query, const NSArray& parameters,
                                   const std::function<void(const SQLRow&)>* eachRow, std::string& error);
    // Takes the lock, times the query and logs its failure.
    [[nodiscard]] bool run(const NSString* query, NSMutableArray* resultStorage, const NSArray* parameters,
                           const std::function<void(const SQLRow&)>* eachRow);
    // The kept statement of the text, prepared on its first run; null (and
    // `error` set) when it does not prepare as exactly one statement.
    sqlite3_stmt* cachedStatement(const NSString& query, std::string& error);
    sqlite3_stmt* preparedStatement(const char* query, std::string& error);
    // Finalizes every kept statement.
    void dropStatements();
    void closeHandle();
    void appendRow(int count, const char* const* texts, const Ref<NSString>* names);

    Ref<NSString> dbPath_;
    Ref<NSString> key_;
    Ref<NSMutableArray> resultsStorage_;
    std::mutex lock_;  // held for each query and while the handle changes
    SQLDatabaseHandle database_;
    // Looked up by the query's own characters, without a copy of them.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    // After the handle: statements are finalized before it closes.
    std::unordered_map<std::string, SQLStatement, TextHash, std::equal_to<>> statements_;
    // The query string run last and its kept statement: a caller that runs one
    // query again and again (a logbook's inserts) hands in the same immutable
    // string, found again without hashing its text. Held, so that no other
    // string can take its address.
    Ref<const NSString> lastQuery_;
    sqlite3_stmt* lastStatement_ = nullptr;
};
