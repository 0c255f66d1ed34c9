// How every SQLite connection of the program is opened and its statements
// prepared, so that both SQLite wrappers (the base library's and the
// platform layer's) share one policy: the same open flags, busy timeout and
// key form, statements owned by SQLStatement, and failures described by
// SQLite's own message in an error text. What a wrapper does with that text
// (drop it, log it) stays its own choice.
#pragma once

#include <string>
#include <string_view>

#include "qlx/sql/SQLDatabaseHandle.h"
#include "qlx/sql/SQLStatement.h"

class SQLConnection {
public:
    // How long SQLite retries a busy database before a statement fails.
    static constexpr int kBusyTimeoutMilliseconds = 1000;

    // Opens the file with SQLite's open flags and sets the busy timeout. Null
    // on failure, with why in `error`.
    static SQLDatabaseHandle open(const char* path, int openFlags, std::string& error);
    // Hands the key text to the encryption extension in its raw-key form
    // (x'...'), as bytes, never as SQL text. SQLite tries it only on the
    // first read (see isReadable).
    static bool useKey(sqlite3* database, std::string_view key, std::string& error);
    // Reads the schema: a wrong or missing key, or a file that is no
    // database, fails here instead of in a later query.
    static bool isReadable(sqlite3* database, std::string& error);
    // Prepares the first statement of the text into `statement`, which stays
    // null when only spaces or comments were left; `rest` receives where the
    // next statement starts. False, with why in `error`, on failure.
    static bool prepare(sqlite3* database, const char* text, SQLStatement& statement, const char** rest,
                        std::string& error);
};
