/*
 * Binds a value by testing its class in turn, and reads a column by the storage class SQLite
 * reports for the current row. Binding a boolean or a date leaves no mark of its class in the
 * database, so reading cannot restore either.
 */
#include "qlx/sql/SQLAutoElement.h"

#include <sqlcipher/sqlite3.h>

#include "qlx/core/BaseDate.h"
#include "qlx/core/BaseNull.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/io/BaseBuffer.h"

bool SQLAutoElement::bind(sqlite3_stmt* statement, int index, BaseObject* value) const
{
    if (hasClassName(value, "BaseString"))
        return bindText(statement, index, static_cast<const BaseString*>(value));
    if (hasClassName(value, "BaseNumber")) {
        const auto* number = static_cast<const BaseNumber*>(value);
        // The kind decides first, because a value such as 1.5 would lose its fraction as a 64-bit
        // integer.
        if (number->kind() == BaseNumber::kindDouble)
            return bindDouble(statement, index, number->doubleValue());
        return bindInteger64(statement, index, number->longLongValue());
    }
    if (hasClassName(value, "BaseBuffer"))
        return bindBlob(statement, index, static_cast<const BaseBuffer*>(value));
    if (value == BaseNull::null())
        return sqlite3_bind_null(statement, index) == SQLITE_OK;
    if (hasClassName(value, "BaseDate"))
        return bindDouble(statement, index, static_cast<const BaseDate*>(value)->seconds());
    return false;
}

BaseObject* SQLAutoElement::read(sqlite3_stmt* statement, int column) const
{
    // The type is asked before the value is fetched, since fetching may convert the column and
    // make its reported type undefined.
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return readInteger64(statement, column);
    case SQLITE_FLOAT:
        return readDouble(statement, column);
    case SQLITE_TEXT:
        return readText(statement, column);
    case SQLITE_BLOB:
        return readBlob(statement, column);
    default:
        // A NULL column gives a null pointer, not the BaseNull object that bind takes.
        return nullptr;
    }
}
