// The arguments of one call of an SQL function the program defines for a
// connection (SQLWrapper::defineFunction), read as numbers.
#pragma once

#include <cstdint>

class SQLFunctionArguments {
public:
    // SQLite's values of the call, untyped here so that callers need none of
    // SQLite's declarations.
    SQLFunctionArguments(void* const* values, int count) : values_(values), count_(count) {}

    int count() const { return count_; }
    // The argument at the index as a 64-bit integer, or as a double; an
    // index past the count reads 0.
    int64_t integerAt(int index) const;
    double realAt(int index) const;

private:
    void* const* values_;
    int count_;
};
