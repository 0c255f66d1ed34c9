// The "I" element: a 32-bit integer.
#pragma once

#include "qlx/sql/SQLFormatElement.h"

class SQLIntegerElement : public SQLFormatElement {
public:
    // A BaseNumber as its int value (a double truncated, an integer cut to 32 bits).
    [[nodiscard]] bool bind(sqlite3_stmt* statement, int index, BaseObject* value) const override;
    // A BaseNumber integer of the column's 32-bit value, sign-extended.
    BaseObject* read(sqlite3_stmt* statement, int column) const override;
};
