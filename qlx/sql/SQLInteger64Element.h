// The "L" element: a 64-bit integer.
#pragma once

#include "qlx/sql/SQLFormatElement.h"

class SQLInteger64Element : public SQLFormatElement {
public:
    // A BaseNumber as its 64-bit value (a double truncated).
    [[nodiscard]] bool bind(sqlite3_stmt* statement, int index, BaseObject* value) const override;
    // A BaseNumber 64-bit integer.
    BaseObject* read(sqlite3_stmt* statement, int column) const override;
};
