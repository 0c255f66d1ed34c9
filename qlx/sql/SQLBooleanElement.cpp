/*
 * Binds a number as 0 or 1 and reads a column back as a boolean. SQLite gives 0 for a NULL column,
 * which therefore reads as false.
 */
#include "qlx/sql/SQLBooleanElement.h"

#include <sqlcipher/sqlite3.h>

#include "qlx/core/BaseNumber.h"

bool SQLBooleanElement::bind(sqlite3_stmt* statement, int index, BaseObject* value) const
{
    if (!hasClassName(value, "BaseNumber"))
        return false;
    return bindInteger64(statement, index, static_cast<const BaseNumber*>(value)->boolValue() ? 1 : 0);
}

BaseObject* SQLBooleanElement::read(sqlite3_stmt* statement, int column) const
{
    return new (1) BaseNumber(sqlite3_column_int64(statement, column) != 0);
}
