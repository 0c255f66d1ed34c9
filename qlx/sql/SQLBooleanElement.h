// The "B" element: a boolean, stored as the integer 0 or 1.
#pragma once

#include "qlx/sql/SQLFormatElement.h"

class SQLBooleanElement : public SQLFormatElement {
public:
    // A BaseNumber as 1 when its boolean value is true, else 0.
    [[nodiscard]] bool bind(sqlite3_stmt* statement, int index, BaseObject* value) const override;
    // A BaseNumber boolean: true when the column's 64-bit integer is not 0.
    BaseObject* read(sqlite3_stmt* statement, int column) const override;
};
