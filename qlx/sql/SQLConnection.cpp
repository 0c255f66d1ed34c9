/*
 * Opens SQLite connections, hands them a key, tests whether they can be read and prepares their
 * statements. A caller opens first, gives the key next if there is one, and then probes, because
 * the key has to be in place before the first read. On success the error text is left as it was.
 */
#include "qlx/sql/SQLConnection.h"

// sqlite3_key is declared only for builds with the encryption extension.
#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

SQLDatabaseHandle SQLConnection::open(const char* path, int openFlags, std::string& error)
{
    if (!path) {
        error = sqlite3_errstr(SQLITE_MISUSE);
        return nullptr;
    }
    sqlite3* handle = nullptr;
    const int result = sqlite3_open_v2(path, &handle, openFlags, nullptr);
    SQLDatabaseHandle opened(handle);  // a failed open may still leave a handle to close
    if (result != SQLITE_OK) {
        // The handle knows the exact reason; without one, only the general text for the code is
        // left. The message is copied before `opened` closes the handle on return.
        error = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(result);
        return nullptr;
    }
    sqlite3_busy_timeout(handle, kBusyTimeoutMilliseconds);
    return opened;
}

bool SQLConnection::useKey(sqlite3* database, std::string_view key, std::string& error)
{
    // A key of 64 hex digits becomes 67 bytes: the x, two quotes and the digits.
    const std::string rawKey = "x'" + std::string(key) + "'";
    const int result = sqlite3_key(database, rawKey.data(), static_cast<int>(rawKey.size()));
    if (result != SQLITE_OK) {
        error = sqlite3_errstr(result);
        return false;
    }
    return true;
}

bool SQLConnection::isReadable(sqlite3* database, std::string& error)
{
    if (sqlite3_exec(database, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(database);
        return false;
    }
    return true;
}

bool SQLConnection::prepare(sqlite3* database, const char* text, SQLStatement& statement, const char** rest,
                            std::string& error)
{
    sqlite3_stmt* prepared = nullptr;
    const int result = sqlite3_prepare_v2(database, text, -1, &prepared, rest);
    statement.reset(prepared);  // null after a failure
    if (result == SQLITE_OK)
        return true;
    error = sqlite3_errmsg(database);
    return false;
}
