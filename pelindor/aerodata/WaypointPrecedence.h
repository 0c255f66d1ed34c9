// WaypointPrecedence: the one rule by which both layers merge the rows of
// the built-in and the user waypoint databases: a user row (one the user
// created or imported, `custom` 1) wins over a built-in row of the same
// identifier, so an aerodrome the user edited shows as edited, once.
#pragma once

#include <string>
#include <vector>

class WaypointPrecedence {
public:
    struct Row {
        std::string identifier;
        bool isUser = false;
    };
    // For each row, whether it stays: a built-in row is dropped when a user
    // row of the same identifier is among the rows.
    static std::vector<bool> rowsToKeep(const std::vector<Row>& rows);
    // The index of the row a single-record lookup answers: the last user
    // row, else the last row; -1 for no rows.
    static int preferredRow(const std::vector<Row>& rows);
};
