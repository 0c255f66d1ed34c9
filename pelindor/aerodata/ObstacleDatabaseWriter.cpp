#include "pelindor/aerodata/ObstacleDatabaseWriter.h"

#include <cstring>

#include "pelindor/aerodata/MortonCoord.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"
#include "qlx/crypto/LittleEndian.h"
#include "qlx/io/BaseBuffer.h"

ObstacleDatabaseWriter::ObstacleDatabaseWriter(const std::string& path, int minimumLevel, int maximumLevel,
                                               std::optional<double> bakeTimestamp)
    : minimumLevel_(minimumLevel), maximumLevel_(maximumLevel)
{
    BaseAutoreleasePool pool;
    database_ = adoptRef(new SQLWrapper(BaseString::stringWithCString(path.c_str()), 0x6, nullptr));
    if (!database_->open())
        return;
    // Table names come from integers only; values are bound.
    std::string sql = "BEGIN; CREATE TABLE obstacles (id INTEGER PRIMARY KEY, type INTEGER, elevation REAL, "
                      "height REAL, geometry BLOB, info TEXT);";
    if (bakeTimestamp)
        sql += "CREATE TABLE bake (timestamp REAL, minlevel INTEGER, maxlevel INTEGER);";
    // The loader searches each table by ranges of Morton codes: without an
    // index every range would scan the whole table.
    for (int level = minimumLevel; level <= maximumLevel; ++level) {
        const std::string table = tableForLevel(level);
        sql += "CREATE TABLE " + table + " (obstacle_id INTEGER, morton INTEGER);";
        sql += "CREATE INDEX " + table + "_by_code ON " + table + " (morton);";
    }
    sql += "COMMIT;";
    ok_ = database_->exec(sql.c_str(), nullptr);
    if (ok_ && bakeTimestamp) {
        SQLTypedArgument bake[] = {SQLTypedArgument::real(*bakeTimestamp), SQLTypedArgument::int64(minimumLevel),
                                   SQLTypedArgument::int64(maximumLevel)};
        ok_ = database_->query("INSERT INTO bake VALUES (?, ?, ?)", "FLL", bake, 3);
    }
}

std::string ObstacleDatabaseWriter::tableForLevel(int level)
{
    return level < 0 ? "mortonM" + std::to_string(-level) : "morton_" + std::to_string(level);
}

std::string ObstacleDatabaseWriter::geometryBlob(const std::vector<ObstaclePoint>& points)
{
    std::string bytes;
    for (const ObstaclePoint& point : points) {
        uint8_t record[20];
        uint64_t latitude, longitude;
        uint32_t elevation;
        std::memcpy(&latitude, &point.latitude, 8);
        std::memcpy(&longitude, &point.longitude, 8);
        std::memcpy(&elevation, &point.elevation, 4);
        storeLittleEndian32(static_cast<uint32_t>(latitude), record);
        storeLittleEndian32(static_cast<uint32_t>(latitude >> 32), record + 4);
        storeLittleEndian32(static_cast<uint32_t>(longitude), record + 8);
        storeLittleEndian32(static_cast<uint32_t>(longitude >> 32), record + 12);
        storeLittleEndian32(elevation, record + 16);
        bytes.append(reinterpret_cast<const char*>(record), sizeof record);
    }
    return bytes;
}

bool ObstacleDatabaseWriter::add(int64_t id, int type, double elevation, double height, const std::string& geometry,
                                 const std::vector<std::pair<double, double>>& positions,
                                 const std::vector<int>& levels, const std::string& info)
{
    if (!ok_)
        return false;
    BaseAutoreleasePool pool;
    auto* blob = new (0) BaseBuffer(geometry.data(), static_cast<uint32_t>(geometry.size()));
    SQLTypedArgument row[] = {SQLTypedArgument::int64(id),       SQLTypedArgument::int64(type),
                              SQLTypedArgument::real(elevation), SQLTypedArgument::real(height),
                              SQLTypedArgument::objectValue(blob),
                              SQLTypedArgument::objectValue(BaseString::stringWithCString(info.c_str()))};
    bool written = database_->query("INSERT INTO obstacles (id, type, elevation, height, geometry, info) "
                                    "VALUES (?, ?, ?, ?, ?, NULLIF(?, ''))",
                                    "LLFFRT", row, 6);
    for (int level : levels) {
        if (level < minimumLevel_ || level > maximumLevel_)
            return false;
        const std::string insert = "INSERT INTO " + tableForLevel(level) + " VALUES (?, ?)";
        for (const auto& [latitude, longitude] : positions) {
            SQLTypedArgument code[] = {SQLTypedArgument::int64(id),
                                       SQLTypedArgument::int64(MortonCoord::codeForPosition(latitude, longitude))};
            written = written && database_->query(insert.c_str(), "LL", code, 2);
        }
    }
    return written;
}
