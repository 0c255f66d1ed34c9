/*
 * Checks the class by name before the static cast, so another type fails the bind, and leaves the
 * blob transfer to helpers.
 */
#include "qlx/sql/SQLRawDataElement.h"

#include "qlx/io/BaseBuffer.h"

bool SQLRawDataElement::bind(sqlite3_stmt* statement, int index, BaseObject* value) const
{
    if (!hasClassName(value, "BaseBuffer"))
        return false;
    return bindBlob(statement, index, static_cast<const BaseBuffer*>(value));
}

BaseObject* SQLRawDataElement::read(sqlite3_stmt* statement, int column) const
{
    return readBlob(statement, column);
}
