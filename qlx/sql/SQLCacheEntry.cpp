/*
 * Runs the statements of one SQL text in order, binding parameters from the input tree and passing
 * rows to the output tree. The first run prepares each statement only when its turn comes, so a
 * statement can use a table that an earlier one creates. Later runs take the kept statements and
 * need a rewind first. Once a repeated statement is reached, it is handed out again until the
 * inputs end.
 */
#include "qlx/sql/SQLCacheEntry.h"

#include <sqlcipher/sqlite3.h>

#include "qlx/sql/SQLCArrayIncrementer.h"
#include "qlx/sql/SQLConnection.h"

SQLCacheEntry::SQLCacheEntry(const char* sql, const char* format, BaseObject** slots, uint32_t count,
                             bool keepsStatements)
    : cursor_(sql), keepsStatements_(keepsStatements)
{
    if (keepsStatements_)
        statements_.reserve(4);
    parseSQLFormat(format, slots, count, inputTree_, outputTree_);
}

SQLCacheEntry::~SQLCacheEntry()
{
    release(inputTree_);
    release(outputTree_);
}

void SQLCacheEntry::rewind()
{
    nextStatement_ = 0;
    // Left set, this would make the next run start with the repeated statement and skip those
    // before it.
    repeating_ = false;
}

bool SQLCacheEntry::run(sqlite3* database)
{
    // After a run the trees still hold its positions and results, so they are reset before the
    // next one.
    if (used_) {
        if (inputTree_)
            inputTree_->reset();
        if (outputTree_)
            outputTree_->reset();
    }
    used_ = true;
    bool failed = false;
    Outcome outcome = Outcome::done;
    sqlite3_stmt* statement = nextStatement(database, failed);
    while (statement) {
        // Dictionary groups ask the current statement for column names, so it must be set before
        // the first row is read.
        SQLIncrementElement::setCurrentStatement(statement);
        outcome = runStatement(statement);
        // A statement stopped between rows would keep its read lock until
        // its next run.
        sqlite3_reset(statement);
        if (outcome != Outcome::done)
            break;
        statement = nextStatement(database, failed);
    }
    SQLIncrementElement::setCurrentStatement(nullptr);
    switch (outcome) {
    case Outcome::done:
        // A null statement ends the loop both at the end of the text and when preparing fails; the
        // flag tells them apart.
        return !failed;
    case Outcome::inputsEnded:
        // Running out of inputs is the normal end of a repeated statement, even in its first
        // round, but an error for any other.
        return repeating_;
    case Outcome::failed:
        break;
    }
    return false;
}

SQLCacheEntry::Outcome SQLCacheEntry::runStatement(sqlite3_stmt* statement)
{
    const int parameters = sqlite3_bind_parameter_count(statement);
    if (parameters > 0) {
        // SQLite counts parameters from 1, but columns from 0.
        int index = 1;
        int remaining = parameters;
        if (!inputTree_ || !inputTree_->bindParameters(statement, index, remaining) || remaining > 0)
            return Outcome::inputsEnded;
    }
    int step;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        int column = 0;
        int remaining = sqlite3_column_count(statement);
        // Columns left over mean that the format does not cover the whole row, which fails the
        // run.
        if (!outputTree_ || !outputTree_->readColumns(statement, column, remaining) || remaining > 0)
            return Outcome::failed;
    }
    return step == SQLITE_DONE ? Outcome::done : Outcome::failed;
}

sqlite3_stmt* SQLCacheEntry::nextStatement(sqlite3* database, bool& failed)
{
    if (repeating_) {
        // Without parameters a repeated statement would never run out of inputs.
        if (sqlite3_bind_parameter_count(current_) == 0)
            return nullptr;
        sqlite3_reset(current_);
        return current_;
    }
    if (!preparedToEnd_)
        return prepareNext(database, failed);
    if (nextStatement_ < statements_.size()) {
        current_ = statements_[nextStatement_++].get();
        // The repeated statement is the text's last: from its first run on
        // the entry repeats it.
        repeating_ = hasRepeatedStatement_ && nextStatement_ == statements_.size();
        sqlite3_reset(current_);
        return current_;
    }
    return nullptr;
}

sqlite3_stmt* SQLCacheEntry::prepareNext(sqlite3* database, bool& failed)
{
    const char* tail = nullptr;
    std::string error;  // a failed query answers false, without its reason
    SQLStatement statement;
    if (!cursor_ || !SQLConnection::prepare(database, cursor_, statement, &tail, error)) {
        failed = true;
        return nullptr;
    }
    if (!statement) {  // only spaces or comments were left
        preparedToEnd_ = true;
        return nullptr;
    }
    sqlite3_stmt* prepared = statement.get();
    if (keepsStatements_) {
        statements_.push_back(std::move(statement));
        // Keeps the index at the end of the list, so that once the text is used up nextStatement
        // finds nothing more to hand out in this run.
        nextStatement_ = statements_.size();
    } else {
        // The previous statement is given up here; run has already finished with it.
        single_ = std::move(statement);
    }
    current_ = prepared;
    // Text behind the star is not prepared in this run, since nextStatement returns the repeated
    // statement before it looks at the text.
    if (*tail == '*') {
        ++tail;
        repeating_ = true;
        hasRepeatedStatement_ = true;
    }
    cursor_ = tail;
    // Looks past blanks, so a text such as "SELECT 1; " counts as fully prepared at once. A
    // comment at the end takes one more call, which yields no statement.
    while (*tail == ' ' || *tail == '\t' || *tail == '\n' || *tail == '\r')
        ++tail;
    if (*tail == '\0')
        preparedToEnd_ = true;
    return prepared;
}
