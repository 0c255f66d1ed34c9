// The "R" element: raw bytes, stored as a blob.
#pragma once

#include "qlx/sql/SQLFormatElement.h"

class SQLRawDataElement : public SQLFormatElement {
public:
    // A BaseBuffer as its bytes and length, not copied.
    [[nodiscard]] bool bind(sqlite3_stmt* statement, int index, BaseObject* value) const override;
    // A BaseBuffer copy of the blob bytes.
    BaseObject* read(sqlite3_stmt* statement, int column) const override;
};
