/*
 * Binds a number of whatever kind as a double and reads a double back, so integers beyond 2^53 can
 * lose their lowest digits.
 */
#include "qlx/sql/SQLFloatElement.h"

#include "qlx/core/BaseNumber.h"

bool SQLFloatElement::bind(sqlite3_stmt* statement, int index, BaseObject* value) const
{
    if (!hasClassName(value, "BaseNumber"))
        return false;
    return bindDouble(statement, index, static_cast<const BaseNumber*>(value)->doubleValue());
}

BaseObject* SQLFloatElement::read(sqlite3_stmt* statement, int column) const
{
    return readDouble(statement, column);
}
