// Obstacle databases for tests (header only): the tables the loader reads,
// with each obstacle's Morton code in the tables of the levels it is given.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "pelindor/aerodata/MortonCoord.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/sql/SQLWrapper.h"

struct TestObstaclePoint {
    double latitude, longitude;
    float elevation;
};

// The 20-byte little-endian points of the geometry blob.
inline std::string obstacleGeometry(const std::vector<TestObstaclePoint>& points)
{
    std::string bytes;
    for (const TestObstaclePoint& point : points) {
        char record[20];
        std::memcpy(record, &point.latitude, 8);
        std::memcpy(record + 8, &point.longitude, 8);
        std::memcpy(record + 16, &point.elevation, 4);
        bytes.append(record, sizeof record);
    }
    return bytes;
}

class TestObstacleDatabase {
public:
    // With `withBake` false the file has no "bake" table.
    TestObstacleDatabase(const std::string& path, int minimumLevel, int maximumLevel, bool withBake = true)
    {
        BaseAutoreleasePool pool;
        database_ = adoptRef(new SQLWrapper(BaseString::stringWithCString(path.c_str()), 0x6, nullptr));
        if (!database_->open())
            return;
        std::string sql = "BEGIN; CREATE TABLE obstacles (id INTEGER PRIMARY KEY, type INTEGER, elevation REAL, "
                          "height REAL, geometry BLOB, info TEXT);";
        if (withBake)
            sql += "CREATE TABLE bake (timestamp REAL, minlevel INTEGER, maxlevel INTEGER); INSERT INTO bake VALUES "
                   "(1700000000.5, " + std::to_string(minimumLevel) + ", " + std::to_string(maximumLevel) + ");";
        for (int level = minimumLevel; level <= maximumLevel; ++level)
            sql += "CREATE TABLE " + tableForLevel(level) + " (obstacle_id INTEGER, morton INTEGER);";
        sql += "COMMIT;";
        ok_ = database_->exec(sql.c_str(), nullptr);
    }

    static std::string tableForLevel(int level)
    {
        return level < 0 ? "mortonM" + std::to_string(-level) : "morton_" + std::to_string(level);
    }

    // Stores the row and the Morton code of its first point (or of the
    // given position) in the tables of `levels`.
    bool add(int64_t id, int type, double elevation, double height, const std::string& geometry,
             double latitude, double longitude, const std::vector<int>& levels)
    {
        BaseAutoreleasePool pool;
        auto* blob = new (0) BaseBuffer(geometry.data(), static_cast<uint32_t>(geometry.size()));
        SQLTypedArgument row[] = {SQLTypedArgument::int64(id), SQLTypedArgument::int64(type),
                                  SQLTypedArgument::real(elevation), SQLTypedArgument::real(height),
                                  SQLTypedArgument::objectValue(blob)};
        bool ok = database_->query("INSERT INTO obstacles (id, type, elevation, height, geometry) VALUES (?, ?, ?, ?, ?)",
                                   "LLFFR", row, 5);
        for (int level : levels) {
            SQLTypedArgument code[] = {SQLTypedArgument::int64(id),
                                       SQLTypedArgument::int64(MortonCoord::codeForPosition(latitude, longitude))};
            ok = ok && database_->query(("INSERT INTO " + tableForLevel(level) + " VALUES (?, ?)").c_str(), "LL", code, 2);
        }
        return ok;
    }
    bool ok() const { return ok_; }

private:
    BaseRef<SQLWrapper> database_;
    bool ok_ = false;
};
