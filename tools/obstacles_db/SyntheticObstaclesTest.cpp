#include "tools/obstacles_db/SyntheticObstacles.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "pelindor/aerodata/ObstaclesLoader.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/testing/TemporaryFolder.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDate.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseRef.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/sql/SQLWrapper.h"
#include "qlx/storage/StoragePaths.h"
#include "qlx/testing/BaseStringText.h"

namespace {

const GeoBox kRegion{7.0, 43.5, 8.0, 44.0};
constexpr double kCentreLatitude = 43.75, kCentreLongitude = 7.5;
constexpr double kTimestamp = 1760000000;

double rampGround(double longitude, double latitude)
{
    return 100 + 500 * (longitude - 7.0) + 1000 * (latitude - 43.5);
}

// The tool's database in the obstacles folder of a temporary device, read
// through a loader that follows settings of its own.
class SyntheticObstaclesTest : public ::testing::Test {
protected:
    SyntheticObstaclesTest() : store(new BaseUserDefaults(1))
    {
        StoragePaths::setObstaclesPath(baseString(folder.path().c_str()));
        made = SyntheticObstacles::make(kRegion, rampGround);
        written = SyntheticObstacles::write(folder.path() + "/demo.db", made, kTimestamp);
        loader = adoptRef(new ObstaclesLoader(nullptr, store));
    }
    ~SyntheticObstaclesTest() override
    {
        loader->stopObservingSettings();
        BaseObject::release(store);
    }

    BaseArray* obstaclesAt(double scale, double latitude = kCentreLatitude, double longitude = kCentreLongitude,
                           double radiusNM = 40)
    {
        return loader->decrypt(loader->queryObstacles(latitude, longitude, radiusNM, scale));
    }

    TemporaryDevice device;
    BaseAutoreleasePool pool;
    TemporaryFolder folder{"pelindor-obstacles-tool"};
    BaseUserDefaults* store;
    std::vector<SyntheticObstacle> made;
    bool written = false;
    BaseRef<ObstaclesLoader> loader;
};

TEST_F(SyntheticObstaclesTest, EveryObstacleReadsBackAsItWasMade)
{
    ASSERT_TRUE(written);
    BaseArray* obstacles = obstaclesAt(1);
    ASSERT_EQ(obstacles->count(), made.size());
    std::map<int64_t, const SyntheticObstacle*> byId;
    for (const SyntheticObstacle& obstacle : made)
        byId[obstacle.id] = &obstacle;
    for (uint32_t i = 0; i < obstacles->count(); ++i) {
        auto* read = static_cast<BaseDictionary*>(obstacles->objectAtIndex(i));
        const SyntheticObstacle* obstacle = byId.at(read->intForCStringKey("id", -1));
        EXPECT_EQ(read->intForCStringKey("type", -1), obstacle->type) << obstacle->name;
        EXPECT_EQ(read->objectForCStringKey("has_light") != nullptr, obstacle->lit) << obstacle->name;
        EXPECT_DOUBLE_EQ(read->doubleForCStringKey("ground", 0), obstacle->height) << obstacle->name;
        EXPECT_DOUBLE_EQ(read->doubleForCStringKey("msl", 0), obstacle->elevation) << obstacle->name;
        auto* poly = static_cast<BaseArray*>(read->objectForCStringKey("poly"));
        ASSERT_EQ(poly->count(), obstacle->points.size()) << obstacle->name;
        auto* last = static_cast<BaseDictionary*>(poly->objectAtIndex(poly->count() - 1));
        EXPECT_DOUBLE_EQ(last->doubleForCStringKey("lon", 0), obstacle->points.back().longitude);
        EXPECT_TRUE(kRegion.contains(last->doubleForCStringKey("lon", 0), last->doubleForCStringKey("lat", 0)));
        // Every top stands on the ground it was given.
        EXPECT_NEAR(last->doubleForCStringKey("msl", 0),
                    rampGround(obstacle->points.back().longitude, obstacle->points.back().latitude) + obstacle->height,
                    1e-3);
    }
    // The stored information opens as the map's popups open it.
    BaseRef<SQLWrapper> file = adoptRef(new SQLWrapper(baseString((folder.path() + "/demo.db").c_str()), 0x1, nullptr));
    ASSERT_TRUE(file->open());
    BaseArray* rows = nullptr;
    ASSERT_TRUE(file->exec("SELECT id, info FROM obstacles", &rows));
    ASSERT_EQ(rows->count(), made.size());
    for (uint32_t i = 0; i < rows->count(); ++i) {
        auto* row = static_cast<BaseDictionary*>(rows->objectAtIndex(i));
        const SyntheticObstacle* obstacle = byId.at(row->intForCStringKey("id", -1));
        ObstaclesLoader::expandInfo(row);
        EXPECT_EQ(row->objectForCStringKey("info"), nullptr);
        EXPECT_EQ(textOf(static_cast<BaseString*>(row->objectForCStringKey("name"))), obstacle->name);
        EXPECT_EQ(textOf(static_cast<BaseString*>(row->objectForCStringKey("remark"))), "not for navigation");
    }
    // Lines first: more points first.
    EXPECT_GT(static_cast<BaseArray*>(static_cast<BaseDictionary*>(obstacles->objectAtIndex(0))->objectForCStringKey("poly"))
                  ->count(),
              1u);
    ASSERT_NE(loader->databaseDate(), nullptr);
    EXPECT_DOUBLE_EQ(loader->databaseDate()->seconds(), kTimestamp);
}

TEST_F(SyntheticObstaclesTest, TheObstaclesShowEveryPictureTheChoiceCanGive)
{
    ASSERT_TRUE(written);
    std::set<int> wanted, shown;
    for (int type = 0; type < ObstaclesSymbols::kTypeCount; ++type)
        for (int ground : {0, ObstaclesSymbols::kTallObstacleHeight})
            for (bool lit : {false, true})
                if (int index = ObstaclesSymbols::imageIndexForObstacle(type, ground, lit); index >= 0)
                    wanted.insert(index);
    std::set<std::pair<int, bool>> kinds;
    bool belowTall = false, tall = false;
    for (const SyntheticObstacle& obstacle : made) {
        shown.insert(ObstaclesSymbols::imageIndexForObstacle(obstacle.type, static_cast<int>(obstacle.height),
                                                             obstacle.lit));
        kinds.insert({obstacle.type, obstacle.lit});
        belowTall = belowTall || obstacle.height == 152;
        tall = tall || obstacle.height == 153;
    }
    EXPECT_EQ(shown, wanted);
    EXPECT_TRUE(belowTall && tall);
    // Every pictured type, unlit and lit.
    for (int type = 0; type < ObstaclesSymbols::kTypeCount; ++type)
        if (ObstaclesSymbols::imageIndexForObstacle(type, 0, false) >= 0) {
            EXPECT_TRUE(kinds.count({type, false})) << type;
            EXPECT_TRUE(kinds.count({type, true})) << type;
        }
}

TEST_F(SyntheticObstaclesTest, CoarseLevelsHoldOnlyTheTallObstacles)
{
    ASSERT_TRUE(written);
    struct Case {
        double scale;  // level 7 - log2(scale)
        bool onlyTall;
    } cases[] = {{1, false}, {2, false}, {4, true}, {64, true}, {0.25, false}};
    for (const Case& c : cases) {
        BaseArray* obstacles = obstaclesAt(c.scale);
        std::size_t expected = 0;
        for (const SyntheticObstacle& obstacle : made)
            expected += !c.onlyTall || obstacle.height >= SyntheticObstacles::kTallHeight;
        EXPECT_EQ(obstacles->count(), expected) << "scale " << c.scale;
        for (uint32_t i = 0; i < obstacles->count(); ++i)
            EXPECT_TRUE(!c.onlyTall || static_cast<BaseDictionary*>(obstacles->objectAtIndex(i))->doubleForCStringKey(
                                           "ground", 0) >= SyntheticObstacles::kTallHeight)
                << "scale " << c.scale;
    }
}

TEST_F(SyntheticObstaclesTest, ALineIsFoundNearAnyOfItsPylons)
{
    ASSERT_TRUE(written);
    const SyntheticObstacle& line = made.back();
    ASSERT_GT(line.points.size(), 2u);
    // Around the last pylon, with the first one far outside the radius.
    BaseArray* near = obstaclesAt(1, line.points.back().latitude, line.points.back().longitude, 0.5);
    bool found = false;
    for (uint32_t i = 0; i < near->count(); ++i)
        found = found || static_cast<BaseDictionary*>(near->objectAtIndex(i))->intForCStringKey("id", -1) == line.id;
    EXPECT_TRUE(found);
}

TEST(SyntheticObstaclesWrite, AnUnwritablePathFails)
{
    BaseAutoreleasePool pool;
    EXPECT_FALSE(SyntheticObstacles::write("/nonexistent-folder/demo.db", SyntheticObstacles::make(kRegion, rampGround),
                                           kTimestamp));
}

}  // namespace
