// The owner of one prepared SQLite statement: finalizes it when it goes away.
#pragma once

#include <memory>

struct sqlite3_stmt;

struct SQLStatementFinalizer {
    void operator()(sqlite3_stmt* statement) const noexcept;
};

using SQLStatement = std::unique_ptr<sqlite3_stmt, SQLStatementFinalizer>;
