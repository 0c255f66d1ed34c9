// Invented obstacles on the demo terrain, for the demo and the tests: every
// type that has a picture, lit and unlit, with heights on both sides of the
// tall-obstacle limit, and power lines of several points. None of them
// exists; their information says so.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pelindor/aerodata/ObstacleDatabaseWriter.h"
#include "pelindor/aerodata/ObstaclesSymbols.h"
#include "tools/map_package/GeoBox.h"

struct SyntheticObstacle {
    int64_t id;
    int type;  // the type code, without the lighting
    bool lit;
    double height;  // metres above ground
    double elevation;  // metres above the sea of the top
    std::vector<ObstaclePoint> points;
    std::string name;
};

class SyntheticObstacles {
public:
    static constexpr int kMinimumLevel = 3;
    static constexpr int kMaximumLevel = 9;
    // The coarsest level that holds every obstacle; coarser ones hold only
    // the tall ones.
    static constexpr int kLevelOfAll = 6;
    static constexpr double kTallHeight = ObstaclesSymbols::kTallObstacleHeight;

    using Ground = std::function<double(double longitude, double latitude)>;

    // The obstacles over the region, standing on `ground`.
    static std::vector<SyntheticObstacle> make(const GeoBox& region, const Ground& ground);
    // The levels an obstacle of this height is indexed in.
    static std::vector<int> levelsForHeight(double height);
    // The Base64 text of the masked information of an obstacle.
    static std::string information(const SyntheticObstacle& obstacle);
    // Writes the database file; false when it cannot be written.
    [[nodiscard]] static bool write(const std::string& path, const std::vector<SyntheticObstacle>& obstacles,
                                    double bakeTimestamp);
};
