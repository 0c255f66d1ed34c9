// The owner of one SQLite connection: closes it when it goes away.
#pragma once

#include <memory>

struct sqlite3;

struct SQLDatabaseCloser {
    void operator()(sqlite3* database) const noexcept;
};

using SQLDatabaseHandle = std::unique_ptr<sqlite3, SQLDatabaseCloser>;
