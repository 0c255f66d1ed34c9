#include "app/aerodata/WaypointTableFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>

#include "app/aerodata/WaypointRecord.h"
#include "pelindor/aerodata/WaypointTypes.h"
#include "platform/codec/UTF8Validity.h"
#include "platform/diagnostics/Diagnostics.h"
#include "platform/foundation/NSStringFromText.h"

namespace {

constexpr std::string_view kLogArea = "app.aerodata";

struct Kind {
    const char* table;
    std::vector<std::string> required;
    std::vector<std::string> taken;
};

// Tested in this order; the first whose columns are all in the header wins.
const std::vector<Kind>& kinds()
{
    static const std::vector<Kind> list = {
        {WaypointTableFile::kWaypoints,
         {"waypoint_id", "waypoint_longitude", "waypoint_latitude", "waypoint_type"},
         {"waypoint_id", "waypoint_name", "waypoint_type", "waypoint_longitude", "waypoint_latitude",
          "waypoint_elevation", "waypoint_country", "waypoint_state", "waypoint_channel", "waypoint_frequency"}},
        {WaypointTableFile::kRunways,
         {"waypoint_id", "rw_id", "wid_ft", "len_ft", "sfc_ty"},
         {"waypoint_id", "rw_id", "rw_orientation", "wid_ft", "len_ft", "sfc_ty"}},
        {WaypointTableFile::kFrequencies,
         {"waypoint_id", "frequency_mhz", "type", "description"},
         {"waypoint_id", "type", "description", "frequency_mhz"}},
    };
    return list;
}

// Columns of the tables that stay out of an exported file.
const std::set<std::string>& bookkeepingColumns()
{
    static const std::set<std::string> columns = {"custom", "user_tag", "timestamp", "id", "geoindex"};
    return columns;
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

std::string trimmedOfLineBreaks(const std::string& line)
{
    const std::size_t first = line.find_first_not_of("\r\n");
    if (first == std::string::npos)
        return std::string();
    return line.substr(first, line.find_last_not_of("\r\n") - first + 1);
}

bool contains(const std::vector<std::string>& list, const std::string& name)
{
    return std::find(list.begin(), list.end(), name) != list.end();
}


std::string sixDecimals(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}


} // namespace

std::optional<double> WaypointTableFile::finiteNumber(const std::string& field)
{
    if (field.empty())
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(field.c_str(), &end);
    if (end != field.c_str() + field.size() || errno == ERANGE || !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool WaypointTableFile::run(SQLWrapperObjC* database, const std::string& sql, const std::vector<std::string>& values,
                            NSMutableArray* rows)
{
    Ref<NSMutableArray> parameters = NSMutableArray::arrayWithCapacity(values.size());
    for (const std::string& value : values)
        parameters->addObject(nsString(value));
    return database->executeQuery(nsString(sql).get(), rows, parameters.get());
}

bool WaypointTableFile::isExchangeTable(const std::string& table)
{
    return table == kWaypoints || table == kRunways || table == kFrequencies;
}

std::string WaypointTableFile::exportText(SQLWrapperObjC* database, const std::string& table, const std::string& tag)
{
    if (!database || !isExchangeTable(table))
        return std::string();
    Ref<NSArray> info = database->getInfoForTable(nsString(table).get());
    if (!info)
        return std::string();
    std::vector<std::string> columns;
    std::string text;
    for (std::size_t i = 0; i < info->count(); ++i) {
        const std::string name =
            WaypointRecord::text(static_cast<const NSDictionary*>(info->objectAtIndex(i).get()), "name");
        if (bookkeepingColumns().count(name))
            continue;
        columns.push_back(name);
        text += name + "\t";
    }
    text += "\n";
    Ref<NSMutableArray> rows = NSMutableArray::arrayWithCapacity(64);
    // The table is one of the three names above, never outside text.
    if (!run(database, "SELECT * FROM " + table + " WHERE user_tag=? ORDER BY id;", {tag}, rows.get()))
        return std::string();
    for (std::size_t i = 0; i < rows->count(); ++i) {
        const auto* row = static_cast<const NSDictionary*>(rows->objectAtIndex(i).get());
        for (const std::string& column : columns)
            text += WaypointRecord::text(row, column.c_str()) + "\t";
        text += "\n";
    }
    return text;
}

WaypointTableFile::ImportOutcome WaypointTableFile::importText(SQLWrapperObjC* database, const std::string& text,
                                                               const std::string& tag)
{
    ImportOutcome outcome;
    const auto refuse = [&outcome](const char* message) {
        outcome.message = message;
        return outcome;
    };
    if (!isValidUTF8(text))
        return refuse("Invalid file.");
    std::vector<std::string> lines = split(text, '\n');
    for (std::string& line : lines)
        line = trimmedOfLineBreaks(line);
    if (lines.size() < 2)
        return refuse("Empty file.");
    const std::vector<std::string> header = split(lines[0], '\t');
    if (!contains(header, "waypoint_id"))
        return refuse("Missing waypoint_id in file content header.");
    const Kind* kind = nullptr;
    for (const Kind& candidate : kinds()) {
        if (!kind && std::all_of(candidate.required.begin(), candidate.required.end(),
                                 [&header](const std::string& name) { return contains(header, name); }))
            kind = &candidate;
    }
    if (!kind)
        return refuse("Unable to determine data type.");
    const bool waypoints = kind->table == std::string(kWaypoints);
    const auto position = [&header](const char* name) {
        return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
    };

    if (!database || !run(database, "BEGIN IMMEDIATE;", {}))
        return refuse("Unable to save file.");
    for (std::size_t number = 2; number <= lines.size(); ++number) {
        std::vector<std::string> fields = split(lines[number - 1], '\t');
        if (fields.size() != header.size()) {
            Diagnostics::report(Diagnostics::Level::info, kLogArea, "Columns and values count mismatch");
            ++outcome.linesSkipped;
            continue;
        }
        const std::string identifier = fields[position("waypoint_id")];
        std::string geoindex;
        if (waypoints) {
            const std::optional<double> longitude = finiteNumber(fields[position("waypoint_longitude")]);
            const std::optional<double> latitude = finiteNumber(fields[position("waypoint_latitude")]);
            if (!longitude || !latitude || std::fabs(*longitude) > 180 || std::fabs(*latitude) > 90) {
                Diagnostics::report(Diagnostics::Level::warning, kLogArea,
                                    "Invalid coordinates at line " + std::to_string(number) + ", ignored waypoint " +
                                        identifier);
                ++outcome.linesSkipped;
                continue;
            }
            fields[position("waypoint_longitude")] = sixDecimals(*longitude);
            fields[position("waypoint_latitude")] = sixDecimals(*latitude);
            geoindex = std::to_string(geoIndexForPosition(*latitude, *longitude));
            if (isAirfieldType(std::atoi(fields[position("waypoint_type")].c_str())))
                outcome.runwayAirports.push_back(identifier);
        } else if (kind->table == std::string(kRunways)) {
            outcome.runwayAirports.push_back(identifier);
        }
        std::string columns, placeholders;
        std::vector<std::string> values;
        for (std::size_t i = 0; i < header.size(); ++i) {
            if (!contains(kind->taken, header[i]))
                continue;
            columns += header[i] + ",";
            placeholders += "?,";
            values.push_back(fields[i]);
        }
        columns += "user_tag,custom";
        placeholders += "?,1";
        values.push_back(tag);
        if (waypoints) {
            columns += ",geoindex";
            placeholders += ",?";
            values.push_back(geoindex);
        }
        // Column names come from the kind's list above, never from the file.
        if (!run(database, std::string("INSERT INTO ") + kind->table + " (" + columns + ") VALUES (" + placeholders + ");",
                 values)) {
            static_cast<void>(run(database, "ROLLBACK;", {}));
            outcome.runwayAirports.clear();
            outcome.rowsWritten = 0;
            outcome.message = "Syntax error at line " + std::to_string(number);
            return outcome;
        }
        ++outcome.rowsWritten;
    }
    if (!run(database, "COMMIT;", {})) {
        static_cast<void>(run(database, "ROLLBACK;", {}));
        outcome.runwayAirports.clear();
        outcome.rowsWritten = 0;
        return refuse("Unable to save file.");
    }
    std::sort(outcome.runwayAirports.begin(), outcome.runwayAirports.end());
    outcome.runwayAirports.erase(std::unique(outcome.runwayAirports.begin(), outcome.runwayAirports.end()),
                                 outcome.runwayAirports.end());
    outcome.imported = true;
    return outcome;
}
