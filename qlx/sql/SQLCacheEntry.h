// The prepared statements of one SQL text with the element trees of its type
// format: what SQLWrapper::query runs, cached for reuse or made for one run.
//
// The statements are prepared one by one as the first run reaches them. A
// statement followed directly by "*" (behind its semicolon) is repeated,
// each time binding the next input values, until the inputs run out, which
// ends the run successfully.
#pragma once

#include <cstdint>
#include <vector>

#include "qlx/core/BaseObject.h"
#include "qlx/sql/SQLStatement.h"

class SQLCArrayIncrementer;
struct sqlite3;

class SQLCacheEntry : public BaseObject {
public:
    // For the SQL text (read during the first run only) and the format, over
    // `count` argument slots (not owned). An entry that keeps its statements
    // is for the cache; any other keeps only the statement it runs.
    SQLCacheEntry(const char* sql, const char* format, BaseObject** slots, uint32_t count, bool keepsStatements);
    // Finalizes every statement.
    ~SQLCacheEntry() override;

    SQLCacheEntry(const SQLCacheEntry&) = delete;
    SQLCacheEntry& operator=(const SQLCacheEntry&) = delete;

    // Back to the first statement, before a cached entry runs again.
    void rewind();
    // Runs every statement: binds its parameters from the input tree and
    // reads each row through the output tree. True when every statement ran
    // to its end and every row was read whole.
    [[nodiscard]] bool run(sqlite3* database);
    // Every statement of the text is prepared; an entry without it cannot be
    // reused, since its text is gone after the first run.
    bool isPreparedToEnd() const { return preparedToEnd_; }

private:
    enum class Outcome { done, inputsEnded, failed };

    // The next statement to run, null at the end of the text; `failed` when
    // one does not prepare.
    sqlite3_stmt* nextStatement(sqlite3* database, bool& failed);
    sqlite3_stmt* prepareNext(sqlite3* database, bool& failed);
    Outcome runStatement(sqlite3_stmt* statement);

    std::vector<SQLStatement> statements_;
    SQLStatement single_;
    const char* cursor_;  // the text still to prepare, during the first run
    std::size_t nextStatement_ = 0;
    sqlite3_stmt* current_ = nullptr;
    bool keepsStatements_;
    bool repeating_ = false;
    bool preparedToEnd_ = false;
    bool hasRepeatedStatement_ = false;
    bool used_ = false;
    SQLCArrayIncrementer* inputTree_ = nullptr;
    SQLCArrayIncrementer* outputTree_ = nullptr;
};
