// The "A" element: any value. The value's class decides how it is bound, the
// column's storage class how it is read.
#pragma once

#include "qlx/sql/SQLFormatElement.h"

class SQLAutoElement : public SQLFormatElement {
public:
    // A BaseString as text; a BaseNumber of integer or boolean kind as a
    // 64-bit integer, of double kind as a double; a BaseBuffer as a blob; the
    // BaseNull singleton as NULL; a BaseDate as the double of its seconds.
    [[nodiscard]] bool bind(sqlite3_stmt* statement, int index, BaseObject* value) const override;
    // INTEGER a BaseNumber 64-bit integer, FLOAT a BaseNumber double, TEXT a
    // BaseString, BLOB a BaseBuffer.
    BaseObject* read(sqlite3_stmt* statement, int column) const override;
};
