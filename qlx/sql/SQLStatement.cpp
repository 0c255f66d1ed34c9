/*
 * Finalizes the prepared statement when its owning pointer lets it go.
 */
#include "qlx/sql/SQLStatement.h"

#include <sqlcipher/sqlite3.h>

void SQLStatementFinalizer::operator()(sqlite3_stmt* statement) const noexcept
{
    sqlite3_finalize(statement);
}
