#include "app/navplan/LogbookExchange.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <optional>

#include "app/navplan/FlightLogValues.h"
#include "app/navplan/LogsController.h"
#include "app/navplan/TimeController.h"
#include "kit/sql/SQLRow.h"
#include "kit/sql/SQLWrapperObjC.h"
#include "platform/foundation/CivilTime.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSStringFromText.h"

namespace {

using V = FlightLogValues;

constexpr const char* kTimeColumns[] = {"blockOffDate", "takeOffDate", "landingDate", "blockOnDate"};

// One flight as its line shows it.
struct FlightLine {
    double times[4] = {0, 0, 0, 0};  // block off, take off, landing, block on; 0 when not set
    std::string aircraft, departure, arrival, crew, remark;
    long long landings = 0;
};

std::string format(const char* pattern, auto... values)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

Ref<NSNumber> number(double seconds) { return NSNumber::numberWithDouble(seconds); }

// The values of the line's thirteen fields, unescaped.
std::vector<std::string> fieldsOf(const FlightLine& flight)
{
    const double* t = flight.times;
    return {t[0] > 0 ? TimeController::formatFlightDateForExport(number(t[0]).get()) : "-",
            flight.aircraft,
            flight.departure,
            TimeController::formatFlightTime(number(t[0]).get()),
            TimeController::formatFlightTime(number(t[1]).get()),
            flight.arrival,
            TimeController::formatFlightTime(number(t[2]).get()),
            TimeController::formatFlightTime(number(t[3]).get()),
            format("%lld", flight.landings),
            TimeController::formattedTotalForStartInterval(number(t[1]).get(), number(t[2]).get()),
            TimeController::formattedTotalForStartInterval(number(t[0]).get(), number(t[3]).get()),
            flight.crew,
            flight.remark};
}

void appendLine(std::string& text, const FlightLine& flight)
{
    const std::vector<std::string> fields = fieldsOf(flight);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        text += LogbookExchange::escapedField(fields[i]);
        text += i + 1 < fields.size() ? '\t' : '\n';
    }
}

std::string textIn(const NSDictionary* dictionary, const char* key)
{
    const Ref<NSString> text = V::stringIn(dictionary, key);
    return text ? text->text() : std::string();
}

// A record of the logbook (its times, landings and aerodromes in "times").
FlightLine lineOfRecord(const NSDictionary* record)
{
    FlightLine flight;
    const auto* times = dynamic_cast<const NSDictionary*>(V::objectIn(record, "times").get());
    for (std::size_t i = 0; i < std::size(kTimeColumns); ++i)
        flight.times[i] = V::doubleIn(times, kTimeColumns[i]);
    flight.landings = V::integerIn(times, "landingCount");
    flight.aircraft = textIn(record, "aircraft_callsign");
    flight.departure = textIn(record, "departure");
    flight.arrival = textIn(record, "arrival");
    flight.crew = textIn(record, "crew");
    flight.remark = textIn(record, "remarks");
    return flight;
}

std::string htmlEscaped(const std::string& text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text)
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&#39;"; break;
        default: escaped += c;
        }
    return escaped;
}

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1)
        parts.push_back(text.substr(start, end - start));
    parts.push_back(text.substr(start));
    return parts;
}

// The integer the text starts with (an optional sign, then digits); 0 without one.
long leadingInteger(const std::string& text) { return std::strtol(text.c_str(), nullptr, 10); }

bool isUTF8(const std::string& bytes)
{
    for (std::size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > bytes.size())
            return false;
        for (std::size_t j = 1; j < length; ++j)
            if ((static_cast<unsigned char>(bytes[i + j]) >> 6) != 0x2)
                return false;
        i += length;
    }
    return true;
}

std::string latin1ToUTF8(const std::string& bytes)
{
    std::string text;
    text.reserve(bytes.size() * 2);
    for (char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        if (c < 0x80) {
            text += byte;
        } else {
            text += static_cast<char>(0xC0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return text;
}

// The columns the header's names fill; the others fill none.
const std::map<std::string, std::string>& columnsOfNames()
{
    static const std::map<std::string, std::string> columns = {
        {"acft", "aircraft_callsign"},  {"dep", "departure"},          {"arr", "arrival"},
        {"block-off time", "blockOffDate"}, {"take-off time", "takeOffDate"}, {"landing time", "landingDate"},
        {"block-on time", "blockOnDate"},   {"ldgs", "landingCount"},      {"crew", "crew"},
        {"remark", "remarks"}};
    return columns;
}

Ref<NSString> parameter(double value)
{
    char buffer[32];
    return nsString(std::string(buffer, std::to_chars(buffer, std::end(buffer), value).ptr));
}

// The bounds of the month a file id names, as bound parameters. The ids hold
// only digits and "-", so they need no percent escapes.
Ref<NSMutableArray> monthBounds(const NSString* fileID)
{
    int year = 0, month = 0;
    if (!fileID || !LogbookExchange::monthOfFileID(fileID->text(), year, month))
        return nullptr;
    CivilTime first;
    first.year = year;
    first.month = month;
    Ref<NSMutableArray> bounds = NSMutableArray::arrayWithCapacity(2);
    bounds->addObject(parameter(first.secondsSince1970(0)));
    first.month = month + 1;
    bounds->addObject(parameter(first.secondsSince1970(0)));
    return bounds;
}

}  // namespace

LogbookExchange::LogbookExchange(Ref<NSString> databasePath) : databasePath_(std::move(databasePath)) {}

std::string LogbookExchange::escapedField(const std::string& text)
{
    if (text.find_first_of("\t\r\n\\") == std::string::npos)
        return text;
    std::string escaped;
    escaped.reserve(text.size() + 8);
    for (char c : text)
        switch (c) {
        case '\t': escaped += "\\t"; break;
        case '\r': escaped += "\\r"; break;
        case '\n': escaped += "\\n"; break;
        case '\\': escaped += "\\\\"; break;
        default: escaped += c;
        }
    return escaped;
}

std::string LogbookExchange::unescapedField(const std::string& text)
{
    if (text.find('\\') == std::string::npos)
        return text;
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        const char decoded = next == 't' ? '\t' : next == 'r' ? '\r' : next == 'n' ? '\n' : next == '\\' ? '\\' : 0;
        if (text[i] == '\\' && decoded) {
            plain += decoded;
            ++i;
        } else {
            // Any other backslash is an older file's own character.
            plain += text[i];
        }
    }
    return plain;
}

Ref<NSData> LogbookExchange::logsToFile(const NSArray* flights)
{
    std::string text = kHeader;
    for (std::size_t i = 0; flights && i < flights->count(); ++i)
        if (const auto* record = dynamic_cast<const NSDictionary*>(flights->objectAtIndex(i).get()))
            appendLine(text, lineOfRecord(record));
    return NSData::dataWithBytes(text.data(), text.size());
}

Ref<NSString> LogbookExchange::logsToHTML(const NSArray* flights)
{
    std::string html = "<html><body>Log file sent from Pelindor<br><br><table border=\"1\"><tr>";
    for (const char* header : {"Date", "Acft", "Dep", "Block-off", "Take-off", "Arr", "Landing", "Block-on", "Ldgs",
                               "TFT", "TT", "Crew", "Remarks"})
        html += std::string("<td>") + header + "</td>";
    html += "</tr>";
    for (std::size_t i = 0; flights && i < flights->count(); ++i) {
        const auto* record = dynamic_cast<const NSDictionary*>(flights->objectAtIndex(i).get());
        if (!record)
            continue;
        html += "<tr>";
        for (const std::string& field : fieldsOf(lineOfRecord(record)))
            html += "<td>" + htmlEscaped(field) + "</td>";
        html += "</tr>";
    }
    html += "</table></body></html>";
    return nsString(html);
}

bool LogbookExchange::monthOfFileID(const std::string& fileID, int& year, int& month)
{
    const std::vector<std::string> parts = split(fileID, '-');
    if (parts.size() != 2)
        return false;
    for (const std::string& part : parts)
        if (part.empty() || part.size() > 4 || part.find_first_not_of("0123456789") != std::string::npos)
            return false;
    year = std::atoi(parts[0].c_str());
    month = std::atoi(parts[1].c_str());
    return year > 0 && month >= 1 && month <= 12;
}

Ref<NSArray> LogbookExchange::availableVirtualFiles() const
{
    Ref<NSMutableArray> files = NSMutableArray::arrayWithCapacity(12);
    const Ref<SQLWrapperObjC> database = SQLWrapperObjC::createSQLWrapperForDabaseAtPath(databasePath_);
    std::map<std::string, int> months;  // "2013-04" -> flights, in text order
    const auto count = [&months](const SQLRow& row) {
        const double seconds = row.doubleValue(0);
        if (seconds == 0)
            return;
        const CivilTime time = CivilTime::at(seconds, 0);
        ++months[format("%li-%02i", time.year, time.month)];
    };
    if (!database->readRows(nsString("SELECT blockOffDate FROM flights WHERE blockOffDate>86400.0;").get(),
                            NSMutableArray::arrayWithCapacity(0).get(), count))
        return files;
    for (const auto& [fileID, flights] : months) {
        int year = 0, month = 0;
        if (!monthOfFileID(fileID, year, month))
            continue;
        Ref<NSMutableDictionary> file = NSMutableDictionary::dictionaryWithCapacity(3);
        const auto* name = dynamic_cast<NSString*>(LogsController::monthsNames()->objectAtIndex(month - 1).get());
        V::put(file.get(), "file_name", nsString((name ? name->text() : std::string()) + format(" %i", year)));
        V::put(file.get(), "file_id", nsString(fileID));
        V::put(file.get(), "file_description", nsString(format(flights < 2 ? "%i flight" : "%i flights", flights)));
        files->addObject(file);
    }
    return files;
}

Ref<NSData> LogbookExchange::virtualItemForID(const NSString* fileID) const
{
    const Ref<NSMutableArray> bounds = monthBounds(fileID);
    if (!bounds)
        return nullptr;
    std::string text = kHeader;
    const auto addLine = [&text](const SQLRow& row) {
        FlightLine flight;
        flight.aircraft = flight.departure = flight.arrival = "?";
        for (int column = 0; column < row.count(); ++column) {
            const Ref<NSString> name = row.name(column);
            const std::string key = name ? name->text() : std::string();
            const Ref<NSString> value = row.text(column);
            for (std::size_t i = 0; i < std::size(kTimeColumns); ++i)
                if (key == kTimeColumns[i])
                    flight.times[i] = row.doubleValue(column);
            if (key == "landingCount")
                flight.landings = row.integerValue(column);
            else if (key == "crew" || key == "remarks")
                (key == "crew" ? flight.crew : flight.remark) = value ? value->text() : std::string();
            else if (value && (key == "aircraft_callsign" || key == "departure" || key == "arrival"))
                (key == "departure" ? flight.departure : key == "arrival" ? flight.arrival : flight.aircraft) =
                    value->text();
        }
        appendLine(text, flight);
    };
    const Ref<SQLWrapperObjC> database = SQLWrapperObjC::createSQLWrapperForDabaseAtPath(databasePath_);
    (void)database->readRows(nsString("SELECT * FROM flights WHERE blockOffDate>=? AND blockOffDate<?;").get(),
                             bounds.get(), addLine);
    return NSData::dataWithBytes(text.data(), text.size());
}

bool LogbookExchange::deleteVirtualItemWithID(const NSString* fileID) const
{
    const Ref<NSMutableArray> bounds = monthBounds(fileID);
    if (!bounds)
        return false;
    const Ref<SQLWrapperObjC> database = SQLWrapperObjC::createSQLWrapperForEditableDabaseAtPath(databasePath_);
    return database->executeQuery(nsString("DELETE FROM flights WHERE blockOffDate>=? AND blockOffDate<?;").get(),
                                  nullptr, bounds.get());
}

bool LogbookExchange::dateOfField(const std::string& text, int& year, int& month, int& day)
{
    std::vector<std::string> parts;
    if (text.find('/') != std::string::npos) {
        parts = split(text, '/');
        if (parts.size() != 3)
            return false;
        if (parts[0].size() == 4) {
            year = leadingInteger(parts[0]), month = leadingInteger(parts[1]), day = leadingInteger(parts[2]);
        } else {
            month = leadingInteger(parts[0]), day = leadingInteger(parts[1]), year = leadingInteger(parts[2]);
        }
    } else {
        parts = split(text, '.');
        if (parts.size() != 3)
            return false;
        day = leadingInteger(parts[0]), month = leadingInteger(parts[1]), year = leadingInteger(parts[2]);
    }
    const bool valid = day > 0 && month > 0 && year > 0;
    if (year < 100)
        year += 2000;
    return valid;
}

bool LogbookExchange::importItem(const NSData* item, Ref<NSString>* resultLog) const
{
    const auto fail = [resultLog](const std::string& message) {
        if (resultLog)
            *resultLog = nsString(message);
        return false;
    };
    if (!item)
        return fail("Invalid file.");
    std::string text(static_cast<const char*>(item->bytes()), item->length());
    if (!isUTF8(text))
        text = latin1ToUTF8(text);
    std::vector<std::string> lines = split(text, '\n');
    if (lines.size() < 2)
        return fail("Empty file.");
    // A line ended by CR LF: without this the last column (the remark) would
    // keep the CR and, in the header, name no column.
    for (std::string& line : lines)
        if (!line.empty() && line.back() == '\r')
            line.pop_back();

    const std::vector<std::string> header = split(lines[0], '\t');
    std::optional<std::size_t> dateColumn;
    std::vector<std::string> columns(header.size());  // empty: the field fills no column
    for (std::size_t j = 0; j < header.size(); ++j) {
        if (header[j] == "date")
            dateColumn = j;
        const auto column = columnsOfNames().find(header[j]);
        if (column != columnsOfNames().end())
            columns[j] = column->second;
    }
    if (!dateColumn)
        return true;

    const Ref<SQLWrapperObjC> database = SQLWrapperObjC::createSQLWrapperForEditableDabaseAtPath(databasePath_);
    if (!database->executeQuery(nsString("BEGIN IMMEDIATE").get(), nullptr))
        return fail("The logbook could not be opened.");
    for (std::size_t number = 2; number <= lines.size(); ++number) {
        const std::vector<std::string> fields = split(lines[number - 1], '\t');
        if (fields.size() != header.size())
            continue;
        int year = 0, month = 0, day = 0;
        const bool dated = dateOfField(fields[*dateColumn], year, month, day);
        std::string names, placeholders;
        Ref<NSMutableArray> values = NSMutableArray::arrayWithCapacity(columns.size());
        for (std::size_t j = 0; j < columns.size(); ++j) {
            if (columns[j].empty())
                continue;
            Ref<NSString> value;
            if (header[j].find("time") != std::string::npos) {
                const std::vector<std::string> clock = split(fields[j], ':');
                if (clock.size() != 2 || !dated)
                    continue;
                CivilTime instant;
                instant.year = year;
                instant.month = month;
                instant.day = day;
                instant.hour = static_cast<int>(leadingInteger(clock[0]));
                instant.minute = static_cast<int>(leadingInteger(clock[1]));
                value = nsString(format("%f", instant.secondsSince1970(0)));
            } else {
                value = nsString(unescapedField(fields[j]));
            }
            names += (names.empty() ? "'" : ",'") + columns[j] + "'";
            placeholders += placeholders.empty() ? "?" : ",?";
            values->addObject(value);
        }
        const std::string insert = names.empty() ? "INSERT INTO flights DEFAULT VALUES;"
                                                 : "INSERT INTO flights (" + names + ") VALUES (" + placeholders + ");";
        if (!database->executeQuery(nsString(insert).get(), nullptr, values.get())) {
            // The lines before stay imported.
            (void)database->executeQuery(nsString("COMMIT").get(), nullptr);
            return fail(format("Syntax error at line %zu", number));
        }
    }
    if (!database->executeQuery(nsString("COMMIT").get(), nullptr)) {
        (void)database->executeQuery(nsString("ROLLBACK").get(), nullptr);
        return fail("The logbook could not be saved.");
    }
    return true;
}
