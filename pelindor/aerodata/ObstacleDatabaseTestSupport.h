// Obstacle databases for tests (header only), written through the same
// writer as the obstacles tool.
#pragma once

#include <string>
#include <vector>

#include "pelindor/aerodata/ObstacleDatabaseWriter.h"

using TestObstaclePoint = ObstaclePoint;

inline std::string obstacleGeometry(const std::vector<TestObstaclePoint>& points)
{
    return ObstacleDatabaseWriter::geometryBlob(points);
}

class TestObstacleDatabase : public ObstacleDatabaseWriter {
public:
    // With `withBake` false the file has no "bake" table.
    TestObstacleDatabase(const std::string& path, int minimumLevel, int maximumLevel, bool withBake = true)
        : ObstacleDatabaseWriter(path, minimumLevel, maximumLevel,
                                 withBake ? std::optional<double>(1700000000.5) : std::nullopt)
    {
    }

    // The row, indexed at one position in the tables of `levels`.
    [[nodiscard]] bool add(int64_t id, int type, double elevation, double height, const std::string& geometry,
                           double latitude, double longitude, const std::vector<int>& levels)
    {
        return ObstacleDatabaseWriter::add(id, type, elevation, height, geometry, {{latitude, longitude}}, levels);
    }
};
