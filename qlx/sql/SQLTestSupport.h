// Helpers shared by the tests of qlx/sql (header only, not part of the library).
#pragma once

#include <sqlcipher/sqlite3.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/testing/ShellCommand.h"
#include "qlx/core/BaseString.h"
#include "qlx/io/IOTestSupport.h"
#include "qlx/sql/SQLDatabaseHandle.h"
#include "qlx/sql/SQLStatement.h"
#include "qlx/testing/BaseStringText.h"

namespace sqltest {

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

// The command-line tool of the encryption extension, run on one database.
using ToolResult = ShellCommand;

inline bool toolInstalled()
{
    return std::system("command -v sqlcipher >/dev/null 2>&1") == 0;
}

inline ToolResult runTool(const std::string& database, const std::string& sql)
{
    // The paths and SQL of the tests hold no quote of the shell's.
    return ShellCommand::run("sqlcipher '" + database + "' \"" + sql + "\" 2>&1");
}

// The statement that keys the tool's connection with a raw hexadecimal key.
inline std::string toolKey(const std::string& key)
{
    return "PRAGMA key = \\\"x'" + key + "'\\\"; ";
}

}  // namespace sqltest
