// SQL run on a database file of a test's own, through the base library's
// wrapper, for tests that write a file as an older or another program would
// have left it, or read what the code under test wrote (header only).
#pragma once

#include <string>
#include <vector>

#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/sql/SQLWrapper.h"

// Runs the SQL text (any number of statements) on the file, which is created
// when missing; true when every statement ran.
inline bool runSQL(const std::string& path, const std::string& sql)
{
    BaseAutoreleasePool pool;
    BaseRef<SQLWrapper> database = adoptRef(
        new SQLWrapper(BaseString::stringWithCString(path.c_str()), 0x6 | SQLWrapper::kOpenAtConstruction, nullptr));
    return database->exec(sql.c_str(), nullptr);
}

// The text of the one column of each row the query gives, in order, `null`
// for a NULL; none when the file does not open read-only or the query fails.
inline std::vector<std::string> columnTexts(const std::string& path, const std::string& sql,
                                            const std::string& null = "NULL")
{
    BaseAutoreleasePool pool;
    BaseRef<SQLWrapper> database = adoptRef(
        new SQLWrapper(BaseString::stringWithCString(path.c_str()), 0x1 | SQLWrapper::kOpenAtConstruction, nullptr));
    BaseArray* rows = nullptr;
    std::vector<std::string> texts;
    if (!database->exec(sql.c_str(), &rows))
        return texts;
    for (BaseArray::ConstIterator row(rows); row; row.next()) {
        BaseDictionary::ConstIterator column(static_cast<const BaseDictionary*>(row.object()));
        texts.push_back(column ? std::string(static_cast<const BaseString*>(column.object())->view()) : null);
    }
    return texts;
}
