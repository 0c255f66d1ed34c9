// The "F" element: a double.
#pragma once

#include "qlx/sql/SQLFormatElement.h"

class SQLFloatElement : public SQLFormatElement {
public:
    // A BaseNumber as its double value.
    [[nodiscard]] bool bind(sqlite3_stmt* statement, int index, BaseObject* value) const override;
    // A BaseNumber double.
    BaseObject* read(sqlite3_stmt* statement, int column) const override;
};
