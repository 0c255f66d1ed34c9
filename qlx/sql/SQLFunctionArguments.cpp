/*
 * Reads the arguments of an SQL function call through SQLite's own number conversions, after
 * casting the untyped pointers back to sqlite3_value; a negative index gives 0 too.
 */
#include "qlx/sql/SQLFunctionArguments.h"

#include <sqlcipher/sqlite3.h>

int64_t SQLFunctionArguments::integerAt(int index) const
{
    return index >= 0 && index < count_ ? sqlite3_value_int64(static_cast<sqlite3_value*>(values_[index])) : 0;
}

double SQLFunctionArguments::realAt(int index) const
{
    return index >= 0 && index < count_ ? sqlite3_value_double(static_cast<sqlite3_value*>(values_[index])) : 0;
}
