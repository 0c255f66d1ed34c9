// The "T" element: a text.
#pragma once

#include "qlx/sql/SQLFormatElement.h"

class SQLTextElement : public SQLFormatElement {
public:
    // A BaseString as its bytes and byte length, not copied.
    [[nodiscard]] bool bind(sqlite3_stmt* statement, int index, BaseObject* value) const override;
    // A BaseString copy of the column's text bytes.
    BaseObject* read(sqlite3_stmt* statement, int column) const override;
};
