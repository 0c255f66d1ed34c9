/*
 * Moves text between a BaseString and SQLite; the class name check guards the static cast, so
 * another type fails the bind.
 */
#include "qlx/sql/SQLTextElement.h"

#include "qlx/core/BaseString.h"

bool SQLTextElement::bind(sqlite3_stmt* statement, int index, BaseObject* value) const
{
    if (!hasClassName(value, "BaseString"))
        return false;
    return bindText(statement, index, static_cast<const BaseString*>(value));
}

BaseObject* SQLTextElement::read(sqlite3_stmt* statement, int column) const
{
    return readText(statement, column);
}
