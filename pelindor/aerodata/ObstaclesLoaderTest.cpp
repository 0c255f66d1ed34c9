#include "pelindor/aerodata/ObstaclesLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "pelindor/aerodata/GeoUtilities.h"
#include "pelindor/aerodata/MaskedBlob.h"
#include "pelindor/aerodata/ObstacleDatabaseTestSupport.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/testing/TemporaryFolder.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDate.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseRef.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/storage/StoragePaths.h"
#include "qlx/testing/BaseStringText.h"

namespace {

constexpr double kLatitude = 46.5, kLongitude = 7.5;

BaseArray* row(int type, double elevation, double height, const std::string& geometry, int id)
{
    auto* values = new (0) BaseArray();
    values->addObject(new (0) BaseNumber(type));
    values->addObject(new (0) BaseNumber(elevation));
    values->addObject(new (0) BaseNumber(height));
    values->addObject(new (0) BaseBuffer(geometry.data(), static_cast<uint32_t>(geometry.size())));
    values->addObject(new (0) BaseNumber(id));
    return values;
}

std::vector<int> ids(BaseArray* obstacles)
{
    std::vector<int> found;
    for (uint32_t i = 0; obstacles && i < obstacles->count(); ++i)
        found.push_back(static_cast<BaseDictionary*>(obstacles->objectAtIndex(i))->intForCStringKey("id", -1));
    return found;
}

// Rows come back as arrays of values; their ids are the last value.
std::vector<int> rowIds(BaseArray* rows)
{
    std::vector<int> found;
    for (uint32_t i = 0; rows && i < rows->count(); ++i)
        found.push_back(static_cast<BaseArray*>(rows->objectAtIndex(i))->intAtIndex(4, -1));
    std::sort(found.begin(), found.end());
    return found;
}

// A loader over the obstacle databases of a temporary folder, following the
// settings of a store of its own.
class ObstaclesLoaderTest : public ::testing::Test {
protected:
    ObstaclesLoaderTest() : store(new BaseUserDefaults(1)) { StoragePaths::setObstaclesPath(baseString(folder.path().c_str())); }
    ~ObstaclesLoaderTest() override { BaseObject::release(store); }

    BaseRef<ObstaclesLoader> makeLoader()
    {
        return adoptRef(new ObstaclesLoader(nullptr, store));
    }
    std::string path(const char* name) const { return folder.path() + "/" + name; }

    TemporaryDevice device;
    BaseAutoreleasePool pool;
    TemporaryFolder folder {"pelindor-obstacles"};
    BaseUserDefaults* store;
};

TEST(ObstaclesLoaderLevels, LevelFollowsTheScaleWithinTheDatabaseRange)
{
    struct Case {
        double scale;
        int minimum, maximum, expected;
    } cases[] = {
        {1, -5, 12, 7}, {8, -5, 12, 4}, {0.25, -5, 12, 9}, {512, -5, 12, -2},
        {0.25, 0, 8, 8}, {4096, -2, 12, -2}, {1.5, -5, 12, 6}, {1.4, -5, 12, 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ObstaclesLoader::levelForScale(c.scale, c.minimum, c.maximum), c.expected) << "scale " << c.scale;
}

TEST_F(ObstaclesLoaderTest, ReadsTheMortonTableOfTheScalesLevel)
{
    {
        TestObstacleDatabase database(path("levels.db"), -2, 9);
        ASSERT_TRUE(database.ok());
        // One obstacle per level table, its id telling the level.
        const std::string geometry = obstacleGeometry({{kLatitude, kLongitude, 1500}});
        for (int level = -2; level <= 9; ++level)
            ASSERT_TRUE(database.add(100 + level, 12, 1500, 80, geometry, kLatitude, kLongitude, {level}));
    }
    BaseRef<ObstaclesLoader> loader = makeLoader();
    struct Case {
        double scale;
        int id;
    } cases[] = {{1, 107}, {8, 104}, {0.25, 109}, {512, 98}, {4096, 98}, {0.01, 109}};
    for (const Case& c : cases)
        EXPECT_EQ(rowIds(loader->queryObstacles(kLatitude, kLongitude, 5, c.scale)), std::vector<int>{c.id})
            << "scale " << c.scale;
}

TEST_F(ObstaclesLoaderTest, KeepsOnlyObstaclesWithinTheRadius)
{
    {
        TestObstacleDatabase database(path("a.db"), 7, 7);
        // 10 km north of the centre, and one at the centre.
        const double north = kLatitude + 10000.0 / GeoUtilities::kEarthRadius * 180.0 / M_PI;
        ASSERT_TRUE(database.add(1, 3, 600, 50, obstacleGeometry({{north, kLongitude, 600}}), north, kLongitude, {7}));
        ASSERT_TRUE(database.add(2, 3, 600, 50, obstacleGeometry({{kLatitude, kLongitude, 600}}), kLatitude, kLongitude, {7}));
    }
    BaseRef<ObstaclesLoader> loader = makeLoader();
    EXPECT_EQ(rowIds(loader->queryObstacles(kLatitude, kLongitude, 5, 1)), std::vector<int>{2});  // 9.26 km
    EXPECT_EQ(rowIds(loader->queryObstacles(kLatitude, kLongitude, 5.5, 1)), (std::vector<int>{1, 2}));  // 10.19 km
    EXPECT_EQ(rowIds(loader->queryObstacles(kLatitude, kLongitude, 2699.78, 1)), (std::vector<int>{1, 2}));
    // Beyond 5000 km nothing is searched.
    EXPECT_EQ(rowIds(loader->queryObstacles(kLatitude, kLongitude, 2699.79, 1)), std::vector<int>{});
}

TEST_F(ObstaclesLoaderTest, EveryDatabaseWithABakeTableAnswersAndItsDateIsTheFirsts)
{
    {
        const std::string geometry = obstacleGeometry({{kLatitude, kLongitude, 900}});
        TestObstacleDatabase first(path("a.db"), 5, 9);
        ASSERT_TRUE(first.add(1, 3, 900, 50, geometry, kLatitude, kLongitude, {7}));
        TestObstacleDatabase unbaked(path("b.db"), 7, 7, false);
        ASSERT_TRUE(unbaked.add(2, 3, 900, 50, geometry, kLatitude, kLongitude, {7}));
        TestObstacleDatabase third(path("c.db"), 7, 7);
        ASSERT_TRUE(third.add(3, 3, 900, 50, geometry, kLatitude, kLongitude, {7}));
    }
    BaseRef<ObstaclesLoader> loader = makeLoader();
    EXPECT_EQ(loader->databaseCount(), 3);
    EXPECT_EQ(rowIds(loader->queryObstacles(kLatitude, kLongitude, 5, 1)), (std::vector<int>{1, 3}));
    BaseDate* date = loader->databaseDate();
    ASSERT_NE(date, nullptr);
    EXPECT_DOUBLE_EQ(date->seconds(), 1700000000.5);

    loader->unloadAllSources();
    EXPECT_EQ(loader->databaseDate(), nullptr);
    EXPECT_EQ(loader->queryObstacles(kLatitude, kLongitude, 5, 1)->count(), 0u);
}

TEST_F(ObstaclesLoaderTest, RowsBecomeObstaclesWithTypeLightPointsAndBox)
{
    BaseRef<ObstaclesLoader> loader = makeLoader();
    const std::string two = obstacleGeometry({{46.1, 7.2, 700.5f}, {46.3, 7.1, 710}});
    auto* rows = new (0) BaseArray();
    rows->addObject(row(117, 800, 120, two + std::string(10, '\x7f'), 5));  // a trailing part is ignored
    rows->addObject(row(28, 800, 60, std::string(10, '\x01'), 6));
    rows->addObject(row(28, 800, 60, maskedBytes(two, 0x1234567), 7));
    BaseArray* obstacles = loader->decrypt(rows);
    ASSERT_EQ(ids(obstacles), (std::vector<int>{5, 7, 6}));

    auto* lit = static_cast<BaseDictionary*>(obstacles->objectAtIndex(0));
    EXPECT_EQ(lit->intForCStringKey("type", -1), 17);
    EXPECT_EQ(lit->intForCStringKey("has_light", 0), 1);
    EXPECT_DOUBLE_EQ(lit->doubleForCStringKey("msl", 0), 800);
    EXPECT_DOUBLE_EQ(lit->doubleForCStringKey("ground", 0), 120);
    auto* poly = static_cast<BaseArray*>(lit->objectForCStringKey("poly"));
    ASSERT_EQ(poly->count(), 2u);
    auto* second = static_cast<BaseDictionary*>(poly->objectAtIndex(1));
    EXPECT_DOUBLE_EQ(second->doubleForCStringKey("lat", 0), 46.3);
    EXPECT_DOUBLE_EQ(second->doubleForCStringKey("lon", 0), 7.1);
    EXPECT_DOUBLE_EQ(second->doubleForCStringKey("msl", 0), 710);
    EXPECT_DOUBLE_EQ(lit->doubleForCStringKey("min_lat", 0), 46.1);
    EXPECT_DOUBLE_EQ(lit->doubleForCStringKey("max_lat", 0), 46.3);
    EXPECT_DOUBLE_EQ(lit->doubleForCStringKey("min_lon", 0), 7.1);
    EXPECT_DOUBLE_EQ(lit->doubleForCStringKey("max_lon", 0), 7.2);

    // The masked geometry reads as the plain one.
    auto* unmasked = static_cast<BaseDictionary*>(obstacles->objectAtIndex(1));
    EXPECT_TRUE(BaseObject::areEqual(unmasked->objectForCStringKey("poly"), lit->objectForCStringKey("poly")));
    EXPECT_EQ(unmasked->objectForCStringKey("has_light"), nullptr);
    EXPECT_EQ(unmasked->intForCStringKey("type", -1), 28);

    auto* empty = static_cast<BaseDictionary*>(obstacles->objectAtIndex(2));
    EXPECT_EQ(static_cast<BaseArray*>(empty->objectForCStringKey("poly"))->count(), 0u);
    EXPECT_DOUBLE_EQ(empty->doubleForCStringKey("min_lat", 0), 1000);
    EXPECT_DOUBLE_EQ(empty->doubleForCStringKey("max_lat", 0), -1000);
    EXPECT_DOUBLE_EQ(empty->doubleForCStringKey("min_lon", 0), 1000);
    EXPECT_DOUBLE_EQ(empty->doubleForCStringKey("max_lon", 0), -1000);
}

TEST_F(ObstaclesLoaderTest, ObstaclesFarBelowTheAircraftAreDroppedWithAMarginOfAtLeastAThousandFeet)
{
    BaseRef<ObstaclesLoader> loader = makeLoader();
    struct Case {
        const char* what;
        double aircraftFeet;
        double deltaFeet;  // < 0: the setting is unset
        double elevationMetres;
        bool kept;
    } cases[] = {
        {"on the ground, unset", 0, -1, 1, true},
        {"below sea level within the margin", 0, -1, -300, true},
        {"below sea level beyond the margin", 0, -1, -310, false},
        // 3000 ft − 700 m (2296.6 ft) = 703 ft below: an unset margin must not hide it.
        {"just below the aircraft, unset", 3000, -1, 700, true},
        {"just below the aircraft, a margin of 0", 3000, 0, 700, true},
        {"1360 ft below, unset", 3000, -1, 500, false},
        {"1360 ft below, 2000 ft margin", 3000, 2000, 500, true},
        {"above the aircraft", 3000, 200, 1500, true},
    };
    for (const Case& c : cases) {
        store->setDoubleForKey(c.aircraftFeet, baseString("aircraftAltKey"));
        if (c.deltaFeet < 0)
            store->removeObjectForKey(baseString("obstaclesAircraftMaxAltDelta"));
        else
            store->setDoubleForKey(c.deltaFeet, baseString("obstaclesAircraftMaxAltDelta"));
        auto* rows = new (0) BaseArray();
        rows->addObject(row(3, c.elevationMetres, 40, "", 1));
        EXPECT_EQ(loader->decrypt(rows)->count(), c.kept ? 1u : 0u) << c.what;
    }
    loader->stopObservingSettings();
    store->setDoubleForKey(99999, baseString("aircraftAltKey"));
    EXPECT_DOUBLE_EQ(loader->aircraftAltitude(), 3000);
}

TEST_F(ObstaclesLoaderTest, InfoIsReplacedByTheEntriesOfItsMaskedDictionary)
{
    auto* details = new (0) BaseDictionary();
    details->setCStringForCStringKey("Antenna mast", "name");
    details->setIntForCStringKey(42, "marking", 1);
    BaseBuffer* serialized = details->serialize(0x80);
    ASSERT_NE(serialized, nullptr);
    const std::string bytes(serialized->bytes(), serialized->length());
    const std::string blob = maskedBytes(bytes, 0xBEEF);
    struct Case {
        const char* what;
        BaseString* info;
        const char* name;
    } cases[] = {
        {"masked dictionary", base64Encode(blob.data(), blob.size()), "Antenna mast"},
        {"not masked", base64Encode(bytes.data(), bytes.size()), nullptr},
        {"not Base64 of anything", baseString("@@@"), nullptr},
    };
    for (const Case& c : cases) {
        auto* obstacle = new (0) BaseDictionary();
        obstacle->setIntForCStringKey(7, "id", 1);
        obstacle->setObjectForCStringKey(c.info, "info");
        ObstaclesLoader::expandInfo(obstacle);
        EXPECT_EQ(obstacle->objectForCStringKey("info"), nullptr) << c.what;
        EXPECT_EQ(obstacle->intForCStringKey("id", 0), 7) << c.what;
        if (c.name) {
            EXPECT_EQ(textOf(obstacle->stringForCStringKey("name", nullptr)), c.name) << c.what;
            EXPECT_EQ(obstacle->intForCStringKey("marking", 0), 42) << c.what;
        } else {
            EXPECT_EQ(obstacle->count(), 1u) << c.what;
        }
    }
}

}  // namespace
