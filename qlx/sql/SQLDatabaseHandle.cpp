/*
 * Closes a connection for its owning handle; its statements must be finalized earlier, as
 * sqlite3_close refuses while one remains.
 */
#include "qlx/sql/SQLDatabaseHandle.h"

#include <sqlcipher/sqlite3.h>

void SQLDatabaseCloser::operator()(sqlite3* database) const noexcept
{
    sqlite3_close(database);
}
