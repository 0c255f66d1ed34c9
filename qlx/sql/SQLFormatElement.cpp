/*
 * Turns format letters into elements and holds the calls to SQLite that the element kinds share
 * for binding and reading. The binders report SQLite's refusal as false. The readers rely on
 * SQLite to convert a column to the wanted type, and they create their result with new (1), which
 * puts it in the pool below the top one so that it outlives a query's own pool.
 */
#include "qlx/sql/SQLFormatElement.h"

#include <sqlcipher/sqlite3.h>

#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/sql/SQLAutoElement.h"
#include "qlx/sql/SQLBooleanElement.h"
#include "qlx/sql/SQLDateElement.h"
#include "qlx/sql/SQLFloatElement.h"
#include "qlx/sql/SQLInteger64Element.h"
#include "qlx/sql/SQLIntegerElement.h"
#include "qlx/sql/SQLRawDataElement.h"
#include "qlx/sql/SQLTextElement.h"

// Both cases of a letter give the same kind of element. Accepting NULL is not set here but in
// SQLIncrementElement::addChild, which still sees the letter's case.
SQLFormatElement* SQLFormatElement::newElementForLetter(char letter)
{
    switch (letter) {
    case 'A':
    case 'a':
        return new SQLAutoElement();
    case 'B':
    case 'b':
        return new SQLBooleanElement();
    case 'D':
    case 'd':
        return new SQLDateElement();
    case 'F':
    case 'f':
        return new SQLFloatElement();
    case 'I':
    case 'i':
        return new SQLIntegerElement();
    case 'L':
    case 'l':
        return new SQLInteger64Element();
    case 'R':
    case 'r':
        return new SQLRawDataElement();
    case 'T':
    case 't':
        return new SQLTextElement();
    default:
        return nullptr;
    }
}

const char* SQLFormatElement::className() const
{
    return "SQLFormatElement";
}

bool SQLFormatElement::bindText(sqlite3_stmt* statement, int index, const BaseString* text)
{
    // The length is passed explicitly, so zero bytes inside the text are kept instead of ending
    // it.
    return sqlite3_bind_text64(statement, index, text->bytes(), text->length(), SQLITE_STATIC, SQLITE_UTF8) ==
           SQLITE_OK;
}

bool SQLFormatElement::bindBlob(sqlite3_stmt* statement, int index, const BaseBuffer* buffer)
{
    // A null pointer would bind NULL; an empty buffer is an empty blob.
    static const char empty = 0;
    const char* bytes = buffer->bytes() ? buffer->bytes() : &empty;
    return sqlite3_bind_blob64(statement, index, bytes, buffer->length(), SQLITE_STATIC) == SQLITE_OK;
}

bool SQLFormatElement::bindInteger64(sqlite3_stmt* statement, int index, int64_t value)
{
    return sqlite3_bind_int64(statement, index, value) == SQLITE_OK;
}

bool SQLFormatElement::bindDouble(sqlite3_stmt* statement, int index, double value)
{
    return sqlite3_bind_double(statement, index, value) == SQLITE_OK;
}

BaseObject* SQLFormatElement::readText(sqlite3_stmt* statement, int column)
{
    // The text first, then its length, as SQLite asks.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    // Fetching the text in its own statement fixes the order, which two constructor arguments
    // would leave open. For an integer column holding 7 the first call makes the text "7", and the
    // length is then 1.
    return new (1) BaseString(bytes, sqlite3_column_bytes(statement, column));
}

BaseObject* SQLFormatElement::readBlob(sqlite3_stmt* statement, int column)
{
    // For an empty blob SQLite returns a null pointer, and the length is 0.
    const void* bytes = sqlite3_column_blob(statement, column);
    return new (1) BaseBuffer(bytes, static_cast<uint32_t>(sqlite3_column_bytes(statement, column)));
}

BaseObject* SQLFormatElement::readInteger64(sqlite3_stmt* statement, int column)
{
    // A text column is converted by its leading digits, so '42abc' reads as 42.
    return new (1) BaseNumber(static_cast<long long>(sqlite3_column_int64(statement, column)));
}

BaseObject* SQLFormatElement::readDouble(sqlite3_stmt* statement, int column)
{
    return new (1) BaseNumber(sqlite3_column_double(statement, column));
}
