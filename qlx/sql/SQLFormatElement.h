// A value element of a statement's type format: one letter that binds a
// statement parameter from a base value and reads a result column into a new
// base value. The letters and their classes:
//   A SQLAutoElement, B SQLBooleanElement, D SQLDateElement,
//   F SQLFloatElement, I SQLIntegerElement, L SQLInteger64Element,
//   R SQLRawDataElement, T SQLTextElement.
// A lower-case letter makes the element accept NULL (see acceptsNull).
//
// Classes of values are told apart by their exact class name, so a value of
// another class (a subclass included) does not bind.
#pragma once

#include <cstdint>

#include "qlx/core/BaseObject.h"

class BaseBuffer;
class BaseString;
struct sqlite3_stmt;

class SQLFormatElement : public BaseObject {
public:
    // The element for a format letter of either case, a new object owned by
    // the caller; null for any other character.
    static SQLFormatElement* newElementForLetter(char letter);

    // "SQLFormatElement" for every kind: the walks tell values from groups by it.
    const char* className() const override;

    // With NULL accepted, the BaseNull singleton binds SQL NULL and a NULL
    // column reads as it; without, either is a failure of the walk.
    bool acceptsNull() const { return acceptsNull_; }
    void setAcceptsNull(bool acceptsNull) { acceptsNull_ = acceptsNull; }

    // Binds the value to the parameter (index from 1); false when the value's
    // class does not fit or SQLite refuses it. Texts and blobs are bound
    // without a copy: the value must outlive the statement's run.
    [[nodiscard]] virtual bool bind(sqlite3_stmt* statement, int index, BaseObject* value) const = 0;
    // The column (index from 0) of the current row, which is not NULL, as a
    // new value owned by the pool under the top one (the caller's pool around
    // a query's own pool); null when the column cannot become such a value.
    virtual BaseObject* read(sqlite3_stmt* statement, int column) const = 0;

protected:
    // The binders and readers the kinds share.
    [[nodiscard]] static bool bindText(sqlite3_stmt* statement, int index, const BaseString* text);
    [[nodiscard]] static bool bindBlob(sqlite3_stmt* statement, int index, const BaseBuffer* buffer);
    [[nodiscard]] static bool bindInteger64(sqlite3_stmt* statement, int index, int64_t value);
    [[nodiscard]] static bool bindDouble(sqlite3_stmt* statement, int index, double value);
    static BaseObject* readText(sqlite3_stmt* statement, int column);
    static BaseObject* readBlob(sqlite3_stmt* statement, int column);
    static BaseObject* readInteger64(sqlite3_stmt* statement, int column);
    static BaseObject* readDouble(sqlite3_stmt* statement, int column);

private:
    bool acceptsNull_ = false;
};
