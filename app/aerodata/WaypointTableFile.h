// WaypointTableFile: the tab-separated text in which the user's rows of one
// table of the waypoint databases ("waypoints", "runways" or
// "airports_frequencies") leave and enter the application.
//
// Written: a header of the table's columns (without the bookkeeping ones),
// then one line per row; every field, the last one included, is followed by a
// tab and every line ends with "\n". Read: the header names the columns and
// decides which table the rows go to; the rows of one file are inserted in
// one transaction, all or none, every value bound. A waypoint whose longitude
// or latitude is not a finite number in range is skipped and reported rather
// than put at 0°, 0°.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kit/sql/SQLWrapperObjC.h"
#include "platform/foundation/NSMutableArray.h"

class WaypointTableFile {
public:
    static constexpr char kWaypoints[] = "waypoints";
    static constexpr char kRunways[] = "runways";
    static constexpr char kFrequencies[] = "airports_frequencies";

    struct ImportOutcome {
        bool imported = false;
        // Why nothing was imported; empty on success.
        std::string message;
        // The aerodromes whose main runway is to be worked out again.
        std::vector<std::string> runwayAirports;
        // Rows written and lines skipped (count mismatch, bad coordinates).
        int rowsWritten = 0;
        int linesSkipped = 0;
    };

    // Whether the name is one of the three tables a file may hold.
    static bool isExchangeTable(const std::string& table);
    // The whole field as a finite number, or none.
    static std::optional<double> finiteNumber(const std::string& field);
    // The statement with every value bound; the rows go to `rows` when given.
    static bool run(SQLWrapperObjC* database, const std::string& sql, const std::vector<std::string>& values,
                    NSMutableArray* rows = nullptr);
    // The text of the rows of the table carrying the tag; empty when the
    // table is not one of the three or cannot be read.
    static std::string exportText(SQLWrapperObjC* database, const std::string& table, const std::string& tag);
    // Inserts the rows of the text under the tag, in a transaction of its
    // own on the connection (which no other writer may share meanwhile).
    static ImportOutcome importText(SQLWrapperObjC* database, const std::string& text, const std::string& tag);
};
