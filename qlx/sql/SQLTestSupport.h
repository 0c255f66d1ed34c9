// Helpers shared by the tests of qlx/sql (header only, not part of the library).
#pragma once

#include <sqlcipher/sqlite3.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "qlx/core/BaseString.h"
#include "qlx/io/IOTestSupport.h"
#include "qlx/sql/SQLDatabaseHandle.h"
#include "qlx/sql/SQLStatement.h"

namespace sqltest {

// A new string owned by the current pool.
inline BaseString* str(std::string_view text)
{
    return new (0) BaseString(text.data(), static_cast<int>(text.size()));
}

inline std::string text(const BaseString* string)
{
    return string ? std::string(string->view()) : std::string("<null>");
}

// A connection of the test's own, beside the one under test.
inline SQLDatabaseHandle openDatabase(const std::string& path = ":memory:")
{
    sqlite3* handle = nullptr;
    sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    return SQLDatabaseHandle(handle);
}

inline SQLStatement prepare(sqlite3* database, const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(database, sql, -1, &statement, nullptr);
    return SQLStatement(statement);
}

// Runs SQL text on a connection; true on success.
inline bool run(sqlite3* database, const char* sql)
{
    return sqlite3_exec(database, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

inline void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline bool pathExists(const std::string& path)
{
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0;
}

}  // namespace sqltest
