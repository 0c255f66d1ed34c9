#include "pelindor/aerodata/WaypointPrecedence.h"

#include <set>

std::vector<bool> WaypointPrecedence::rowsToKeep(const std::vector<Row>& rows)
{
    std::set<std::string> edited;
    for (const Row& row : rows) {
        if (row.isUser)
            edited.insert(row.identifier);
    }
    std::vector<bool> keep;
    keep.reserve(rows.size());
    for (const Row& row : rows)
        keep.push_back(row.isUser || !edited.count(row.identifier));
    return keep;
}

int WaypointPrecedence::preferredRow(const std::vector<Row>& rows)
{
    for (int i = static_cast<int>(rows.size()) - 1; i >= 0; --i) {
        if (rows[static_cast<std::size_t>(i)].isUser)
            return i;
    }
    return static_cast<int>(rows.size()) - 1;
}
