#include "kit/sql/SQLRow.h"

#include <sqlcipher/sqlite3.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

// Significant digits of the shortest text that reads back as `value` (at
// least that many: trailing zeros of a whole number count too).
int significantDigits(double value)
{
    char buffer[32];
    const char* end = std::to_chars(buffer, std::end(buffer), value).ptr;
    int digits = 0;
    for (const char* c = buffer; c < end && *c != 'e'; ++c)
        if (*c >= '0' && *c <= '9' && (digits > 0 || *c != '0'))
            ++digits;
    return digits;
}

// At most 15 significant digits, found without formatting: a value whose
// exact decimal form has a few decimals (it is a whole number of halves,
// quarters, ... tenths) and at most 15 digits in all. False says nothing.
bool shortInDecimal(double value)
{
    const double magnitude = std::fabs(value);
    double limit = 1e15;  // 10^(15 - decimals)
    double scaled = magnitude;  // magnitude * 2^decimals, exact
    for (int decimals = 0; decimals <= 3; ++decimals, limit /= 10, scaled *= 2)
        if (std::trunc(scaled) == scaled)
            return magnitude < limit;
    return false;
}

// The number a text starts with, as `parse` (strtod or strtoll) reads it;
// `missing` for no text or one that starts with no number.
template <class Number, class Parse>
Number spelledNumber(const Ref<NSString>& text, Number missing, Parse parse)
{
    if (!text)
        return missing;
    char* end = nullptr;
    const Number value = parse(text->UTF8String(), &end);
    return end != text->UTF8String() ? value : missing;
}

}  // namespace

Ref<NSString> SQLRow::name(int column) const
{
    return column >= 0 && column < count() ? names_[static_cast<std::size_t>(column)] : nullptr;
}

int SQLRow::typeOf(int column) const
{
    return column >= 0 && column < count() ? sqlite3_column_type(statement_, column) : SQLITE_NULL;
}

bool SQLRow::isNull(int column) const
{
    return typeOf(column) == SQLITE_NULL;
}

Ref<NSString> SQLRow::text(int column) const
{
    Ref<NSString> text;
    readText(column, text);
    return text;
}

void SQLRow::readText(int column, Ref<NSString>& text) const
{
    const auto take = [&text](const char* bytes, std::size_t length) {
        if (!text || text->text().size() != length || std::memcmp(text->text().data(), bytes, length) != 0)
            text = NSString::stringWithBytes(bytes, length);
    };
    switch (typeOf(column)) {
    case SQLITE_NULL:
        text = nullptr;
        break;
    case SQLITE_INTEGER: {
        // SQLite's own text of an integer is its plain decimal digits.
        char buffer[24];
        const char* end = std::to_chars(buffer, std::end(buffer), sqlite3_column_int64(statement_, column)).ptr;
        take(buffer, static_cast<std::size_t>(end - buffer));
        break;
    }
    default: {
        const char* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        if (bytes)
            take(bytes, std::strlen(bytes));
        else
            text = nullptr;
    }
    }
}

double SQLRow::doubleValue(int column, double missing) const
{
    switch (typeOf(column)) {
    case SQLITE_NULL:
        return missing;
    case SQLITE_INTEGER:
        return static_cast<double>(sqlite3_column_int64(statement_, column));
    case SQLITE_FLOAT: {
        // SQLite writes a real with 15 significant digits; one that needs no
        // more reads back from that text as itself, without making the text.
        const double value = sqlite3_column_double(statement_, column);
        if (std::isfinite(value) && value != 0 && (shortInDecimal(value) || significantDigits(value) <= 15))
            return value;
        break;
    }
    default:
        break;
    }
    return spelledNumber(text(column), missing, [](const char* start, char** end) { return std::strtod(start, end); });
}

long long SQLRow::integerValue(int column, long long missing) const
{
    switch (typeOf(column)) {
    case SQLITE_NULL:
        return missing;
    case SQLITE_INTEGER:
        return sqlite3_column_int64(statement_, column);
    default:
        break;
    }
    return spelledNumber(text(column), missing,
                         [](const char* start, char** end) { return std::strtoll(start, end, 10); });
}
