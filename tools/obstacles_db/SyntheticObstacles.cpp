#include "tools/obstacles_db/SyntheticObstacles.h"

#include "pelindor/aerodata/MaskedBlob.h"
#include "pelindor/aerodata/ObstaclesSymbols.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/io/BaseBuffer.h"

namespace {

// Heights above ground of the obstacles that show their type's picture,
// cycled, up to the tall-obstacle limit.
constexpr double kShortHeights[] = {45, 152, 120, 80};
constexpr int kPowerLineType = 21, kTowerType = 28, kWindTurbineType = 32;
// Tall obstacles, which show the tall pictures whatever their type:
// {type, lit, height above ground}.
struct ObstacleKind {
    int type;
    bool lit;
    double height;
};
constexpr ObstacleKind kTallObstacles[] = {
    {kTowerType, false, 153}, {kTowerType, true, 153}, {kWindTurbineType, true, 210}, {0, false, 280}};
constexpr int kSerializedBinary = 0x80;

}  // namespace

std::vector<SyntheticObstacle> SyntheticObstacles::make(const GeoBox& region, const Ground& ground)
{
    // One obstacle of each pictured type, unlit then lit, then the tall
    // ones, on a grid that keeps clear of the region's edges.
    std::vector<ObstacleKind> kinds;
    for (int type = 0; type < ObstaclesSymbols::kTypeCount; ++type)
        for (bool lit : {false, true})
            if (ObstaclesSymbols::imageIndexForObstacle(type, 0, lit) >= 0)
                kinds.push_back({type, lit, kShortHeights[kinds.size() % std::size(kShortHeights)]});
    kinds.insert(kinds.end(), std::begin(kTallObstacles), std::end(kTallObstacles));
    const int columns = 10, rows = static_cast<int>((kinds.size() + columns - 1) / columns);
    const double width = region.east - region.west, height = region.north - region.south;
    std::vector<SyntheticObstacle> obstacles;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const double longitude = region.west + width * (0.5 + static_cast<double>(i % columns)) / columns;
        const double latitude = region.south + height * (0.5 + static_cast<double>(i / columns)) / (rows + 1);
        const double above = kinds[i].height;
        const double top = ground(longitude, latitude) + above;
        obstacles.push_back({static_cast<int64_t>(i + 1), kinds[i].type, kinds[i].lit, above, top,
                             {{latitude, longitude, static_cast<float>(top)}},
                             "Synthetic obstacle " + std::to_string(i + 1)});
    }
    // Power lines across the top row, pylons every few kilometres.
    const double lineLatitude = region.south + height * (0.5 + rows) / (rows + 1);
    for (int line = 0; line < 3; ++line) {
        const double above = line == 1 ? 160 : 40;
        SyntheticObstacle obstacle{static_cast<int64_t>(1000 + line), kPowerLineType, line == 2, above, 0, {},
                                   "Synthetic power line " + std::to_string(line + 1)};
        const int pylons = 3 + line;
        for (int pylon = 0; pylon < pylons; ++pylon) {
            const double longitude = region.west + width * (0.05 + 0.3 * line + 0.06 * pylon);
            const double latitude = lineLatitude + 0.01 * (pylon % 2);
            const double top = ground(longitude, latitude) + above;
            obstacle.points.push_back({latitude, longitude, static_cast<float>(top)});
            obstacle.elevation = std::max(obstacle.elevation, top);
        }
        obstacles.push_back(obstacle);
    }
    return obstacles;
}

std::vector<int> SyntheticObstacles::levelsForHeight(double height)
{
    std::vector<int> levels;
    for (int level = kMinimumLevel; level <= kMaximumLevel; ++level)
        if (level >= kLevelOfAll || height >= kTallHeight)
            levels.push_back(level);
    return levels;
}

std::string SyntheticObstacles::information(const SyntheticObstacle& obstacle)
{
    BaseAutoreleasePool pool;
    auto* details = new (0) BaseDictionary();
    details->setObjectForCStringKey(BaseString::stringWithCString(obstacle.name.c_str()), "name");
    details->setObjectForCStringKey(BaseString::stringWithCString("not for navigation"), "remark");
    BaseBuffer* serialized = details->serialize(kSerializedBinary);
    if (!serialized)
        return {};
    const std::string bytes(static_cast<const char*>(serialized->bytes()), serialized->length());
    const std::string masked = maskedBytes(bytes, 0x9E3779B9u * static_cast<uint32_t>(obstacle.id));
    return base64Encode(masked.data(), masked.size())->cString();
}

bool SyntheticObstacles::write(const std::string& path, const std::vector<SyntheticObstacle>& obstacles,
                               double bakeTimestamp)
{
    ObstacleDatabaseWriter writer(path, kMinimumLevel, kMaximumLevel, bakeTimestamp);
    return writer.inTransaction([&] {
        for (const SyntheticObstacle& obstacle : obstacles) {
            std::vector<std::pair<double, double>> positions;
            for (const ObstaclePoint& point : obstacle.points)
                positions.emplace_back(point.latitude, point.longitude);
            if (!writer.add(obstacle.id, obstacle.type + (obstacle.lit ? 100 : 0), obstacle.elevation,
                            obstacle.height, ObstacleDatabaseWriter::geometryBlob(obstacle.points), positions,
                            levelsForHeight(obstacle.height), information(obstacle)))
                return false;
        }
        return true;
    });
}
