// WaypointSearchFts5 FILE: the three-character search of WaypointSearchBench
// over the waypoints of FILE, in the system's SQLite (which has FTS5): the
// statement as the application runs it, then the same answer through an FTS5
// trigram index of the identifiers and names, which narrows the rows the same
// conditions are then checked on. Prints "<like ns> <index ns> <like rows>
// <index rows>", each time the median of nine passes after one unmeasured.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr char kColumns[] =
    "w.id, w.waypoint_id, w.waypoint_type, w.main_runway_orientation, w.waypoint_longitude, w.waypoint_latitude, "
    "w.weight, w.custom, w.waypoint_country";
constexpr char kConditions[] = "(w.waypoint_id LIKE 'BER%' OR w.waypoint_name LIKE '%ber%')";

long rowsOf(sqlite3* database, const std::string& sql)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(database, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        return -1;
    std::vector<std::string> identifiers;
    const int columns = sqlite3_column_count(statement);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int i = 0; i < columns; ++i)
            sqlite3_column_text(statement, i);
        const auto* identifier = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
        identifiers.emplace_back(identifier ? identifier : "");
    }
    sqlite3_finalize(statement);
    std::sort(identifiers.begin(), identifiers.end());
    return static_cast<long>(identifiers.size());
}

double medianTime(sqlite3* database, const std::string& sql, long& rows)
{
    rows = rowsOf(database, sql);
    std::vector<double> times;
    for (int pass = 0; pass < 9; ++pass) {
        const auto start = std::chrono::steady_clock::now();
        rowsOf(database, sql);
        times.push_back(std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    sqlite3* database = nullptr;
    if (sqlite3_open_v2(argv[1], &database, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return 1;
    const char* index =
        "CREATE TEMP TABLE names_source AS SELECT id, waypoint_id, waypoint_name FROM main.waypoints;"
        "CREATE VIRTUAL TABLE temp.names USING fts5(waypoint_id, waypoint_name, tokenize='trigram');"
        "INSERT INTO temp.names(rowid, waypoint_id, waypoint_name) SELECT id, waypoint_id, waypoint_name FROM names_source;";
    if (sqlite3_exec(database, index, nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(database));
        return 1;
    }
    long likeRows = 0, indexRows = 0;
    const double like =
        medianTime(database, std::string("SELECT ") + kColumns + " FROM main.waypoints w WHERE " + kConditions, likeRows);
    const double indexed = medianTime(database,
                                      std::string("SELECT ") + kColumns +
                                          " FROM temp.names n JOIN main.waypoints w ON w.id = n.rowid WHERE n.names "
                                          "MATCH '\"ber\"' AND " + kConditions,
                                      indexRows);
    sqlite3_close(database);
    std::printf("%.0f %.0f %ld %ld\n", like, indexed, likeRows, indexRows);
    return likeRows == indexRows ? 0 : 1;
}
