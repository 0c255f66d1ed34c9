#include "qlx/sql/SQLInteger64Element.h"

#include "qlx/core/BaseNumber.h"

bool SQLInteger64Element::bind(sqlite3_stmt* statement, int index, BaseObject* value) const
{
    if (!hasClassName(value, "BaseNumber"))
        return false;
    return bindInteger64(statement, index, static_cast<const BaseNumber*>(value)->longLongValue());
}

BaseObject* SQLInteger64Element::read(sqlite3_stmt* statement, int column) const
{
    return readInteger64(statement, column);
}
