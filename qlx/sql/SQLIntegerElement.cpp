#include "qlx/sql/SQLIntegerElement.h"

#include <sqlcipher/sqlite3.h>

#include "qlx/core/BaseNumber.h"

bool SQLIntegerElement::bind(sqlite3_stmt* statement, int index, BaseObject* value) const
{
    if (!hasClassName(value, "BaseNumber"))
        return false;
    return sqlite3_bind_int(statement, index, static_cast<const BaseNumber*>(value)->intValue()) == SQLITE_OK;
}

BaseObject* SQLIntegerElement::read(sqlite3_stmt* statement, int column) const
{
    return new (1) BaseNumber(sqlite3_column_int(statement, column));
}
