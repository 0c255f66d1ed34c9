// The "D" element: a date, stored as the double of its seconds since 1970.
#pragma once

#include "qlx/sql/SQLFormatElement.h"

class SQLDateElement : public SQLFormatElement {
public:
    // A BaseDate as its seconds.
    [[nodiscard]] bool bind(sqlite3_stmt* statement, int index, BaseObject* value) const override;
    // A BaseDate at the column's double.
    BaseObject* read(sqlite3_stmt* statement, int column) const override;
};
