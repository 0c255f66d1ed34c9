#pragma once

#include <vector>

#include "platform/foundation/NSString.h"
#include "platform/foundation/Ref.h"
#include "qlx/sql/SQLStatement.h"

// The current row of a statement the wrapper runs (SQLWrapperObjC::readRows),
// read column by column without making a dictionary of it. Texts are the ones
// the wrapper's dictionary rows hold, and numbers are what those texts read
// as, so a caller switching to rows read here sees the same values. Valid
// only during the call it is handed to. A column out of range reads as NULL.
class SQLRow {
public:
    SQLRow(sqlite3_stmt* statement, const std::vector<Ref<NSString>>& names) : statement_(statement), names_(names) {}

    int count() const { return static_cast<int>(names_.size()); }
    // The column's name (nil when it is not UTF-8); made once per run.
    Ref<NSString> name(int column) const;
    bool isNull(int column) const;
    // nil for NULL or for text that is not UTF-8; text ends at a U+0000.
    Ref<NSString> text(int column) const;
    // Sets `text` to the same, but leaves it alone when it already holds that
    // very text: the rows of a query often repeat a text (one aircraft, one
    // aerodrome), and an immutable string can be shared instead of made again
    // (or even held again) for every row.
    void readText(int column, Ref<NSString>& text) const;
    // The number the column's text starts with; `missing` for NULL or a text
    // that starts with none.
    double doubleValue(int column, double missing = 0) const;
    long long integerValue(int column, long long missing = 0) const;

private:
    // The column's SQLite type, SQLITE_NULL out of range.
    int typeOf(int column) const;

    sqlite3_stmt* statement_;
    const std::vector<Ref<NSString>>& names_;
};
