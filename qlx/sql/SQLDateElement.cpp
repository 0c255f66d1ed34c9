/*
 * Binds a date as a double, so fractions of a second are kept, and builds a new date from the
 * column's double. The class is checked before the cast, which would be undefined for another
 * object.
 */
#include "qlx/sql/SQLDateElement.h"

#include <sqlcipher/sqlite3.h>

#include "qlx/core/BaseDate.h"

bool SQLDateElement::bind(sqlite3_stmt* statement, int index, BaseObject* value) const
{
    if (!hasClassName(value, "BaseDate"))
        return false;
    return bindDouble(statement, index, static_cast<const BaseDate*>(value)->seconds());
}

BaseObject* SQLDateElement::read(sqlite3_stmt* statement, int column) const
{
    return new (1) BaseDate(sqlite3_column_double(statement, column));
}
