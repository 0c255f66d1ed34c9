/*
 * Tests the elevation sampler through the C interface, against packages written to a temporary
 * folder. Each package holds a sloping plane, so the expected height at a position can be worked
 * out by hand. The fixture makes an engine and a sampler, and AddPackage writes a package, loads
 * it as a space and lists it with the sampler. Where the interface cannot show the cache, the
 * tests cast the handle back to the engine and read the sampler's slots and order directly.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "terrain_engine/engine/TerrainEngine.h"
#include "terrain_engine/engine/TerrainEngineInterface.h"
#include "terrain_engine/space/TileGrid.h"
#include "platform/testing/TemporaryFolder.h"
#include "tools/terrain_package/ElevationEncoder.h"
#include "tools/terrain_package/PackageWriter.h"

namespace {

// One elevation engine with one sampler, as the ground-height client uses it.
class TileSamplerTest : public ::testing::Test
{
protected:
    // The engine gets room for eight spaces and six samplers, and none for views or marker sets.
    // The sampler is made in the body because it needs the handle.
    TileSamplerTest() : handle(ZR3NewEngine(8, 0, 6, 0)) { sampler = ZR3NewSampler(handle, 2); }
    // Deleting the engine also frees its sampler and spaces. The temporary folder is a member, so
    // it is destroyed after this body has run.
    ~TileSamplerTest() override { ZR3DelEngine(handle); }

    // The short name doubles as the folder name and must differ between loaded packages, because
    // the engine refuses a second space of the same name. Spaces are listed in call order, which
    // sets their priority.
    int AddPackage(PackageSpec layout)
    {
        std::string folderPath = folder.file(layout.shortName);
        std::filesystem::create_directories(folderPath);
        std::string header = WritePackage(folderPath, layout);
        EXPECT_FALSE(header.empty());
        int space = ZR3NewSpace(handle, header.c_str(), 1);
        EXPECT_GE(space, 0);
        EXPECT_EQ(ZR3AddSamplerSpace(handle, sampler, space), 1);
        return space;
    }
    static PackageSpec Ramp(const std::string& name, double base, std::vector<LevelPlan> levels)
    {
        PackageSpec layout;
        layout.shortName = name;
        layout.levels = std::move(levels);
        // The plane rises 2000 per degree of longitude from 7 and 1000 per degree of latitude from
        // 46, so base 500 gives 500 + 100 + 50 = 650 at 7.05, 46.05.
        layout.surface = RampSurface(base, 7.0, 46.0, 2000, 1000);
        return layout;
    }
    float Height(double lon, double lat, int interpolate = 1)
    {
        float h = -1;
        EXPECT_EQ(ZR3SampleHeight(handle, sampler, lon, lat, interpolate, &h), 1) << lon << "," << lat;
        return h;
    }
    bool HasHeight(double lon, double lat)
    {
        float h = 0;
        return ZR3SampleHeight(handle, sampler, lon, lat, 1, &h) == 1;
    }
    // Gives the tests the object behind the sampler number, for state that the interface does not
    // expose.
    TileSampler& Sampler() { return *static_cast<TerrainEngine*>(handle)->GetSampler(sampler); }
    // The tiles in the cache order, most recent first, as x columns.
    std::vector<int> OrderColumns()
    {
        std::vector<int> columns;
        for (int i = 0; i < TileSampler::kSlots; ++i) {
            int slot = Sampler().Order()[i];
            // The column alone identifies a tile here because the cache test keeps to one
            // latitude.
            columns.push_back(slot < 0 ? -1 : Sampler().Slot(slot).x);
        }
        return columns;
    }

    TemporaryFolder folder;
    ZR3Handle handle;
    int sampler;
};

// Every encoding, every storage and every level held answers the surface within
// the encoding's precision (bilinear sampling reproduces a ramp exactly).
TEST_F(TileSamplerTest, HeightsMatchTheSurfaceAtEveryLevelInEveryEncoding)
{
    const std::vector<TileStorage> storages = {TileStorage::Loose, TileStorage::LevelContainer,
                                               TileStorage::AllLevelsContainer, TileStorage::TileContainer};
    // The fixed seed makes each run draw the same positions, so a failure can be repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> lon(7.0, 7.1);
    std::uniform_real_distribution<double> lat(46.0, 46.1);
    for (int encoding = 0; encoding < kElevationEncodings; ++encoding) {
        PackageSpec layout = Ramp("E" + std::to_string(encoding), 500, {});
        for (int level = 6; level <= 8; ++level)
            layout.levels.push_back({level, storages[static_cast<size_t>(level + encoding) % storages.size()], encoding});
        // Odd encodings set a directory level of 7 and even ones -1, so both settings are covered.
        layout.directoryLevel = encoding % 2 ? 7 : -1;
        int space = AddPackage(layout);
        // The widest tile range decides the precision of the scaled encodings.
        double tolerance = ElevationPrecision(encoding, {500, 500 + 3000 * 0.176}) + 1e-3;
        for (int level = 6; level <= 8; ++level) {
            ASSERT_EQ(ZR3SetSamplerLevel(handle, sampler, level), 1);
            for (int i = 0; i < 40; ++i) {
                double x = lon(random);
                double y = lat(random);
                EXPECT_NEAR(Height(x, y), layout.surface(x, y), tolerance)
                    << "encoding " << encoding << " level " << level << " at " << x << "," << y;
            }
        }
        // Without this the first package would stay ahead in the sampler's list and answer for all
        // later encodings, which cover the same area.
        ZR3DelSpace(handle, space);
    }
}

TEST_F(TileSamplerTest, CacheOrderSwapsOnAHitAndDropsTheLeastRecent)
{
    AddPackage(Ramp("S", 500, {{8, TileStorage::Loose, 3}}));
    ASSERT_EQ(ZR3SetSamplerLevel(handle, sampler, 8), 1);
    const double e = TileEdge(8);
    auto column = [&](int k) {
        int x = 0;
        int y = 0;
        // The remainder is how far longitude 7 lies into its tile, counted from -180. Taking it
        // off gives the tile's west edge, and k + 0.5 edges further is the middle of the k-th tile
        // from there.
        TileFromLonLat(7.0 + (k + 0.5) * e - std::fmod(7.0 + 180.0, e), 46.05, 8, &x, &y);
        return x;
    };
    // The result is ignored because a tile without data takes a cache position just like one with
    // heights.
    auto query = [&](int k) { HasHeight(7.0 + (k + 0.5) * e - std::fmod(7.0 + 180.0, e), 46.05); };
    for (int k = 0; k < 4; ++k)
        query(k);
    EXPECT_EQ(OrderColumns(), (std::vector<int>{column(3), column(2), column(1), column(0)}));
    // Column 1 sits at position 2 and swaps with the front, so 3, 2, 1, 0 becomes 1, 2, 3, 0 and
    // column 0 stays last.
    query(1);
    EXPECT_EQ(OrderColumns(), (std::vector<int>{column(1), column(2), column(3), column(0)}));
    query(4);  // replaces the last position
    EXPECT_EQ(OrderColumns(), (std::vector<int>{column(4), column(1), column(2), column(3)}));

    // Rejected levels return before the cache is touched, which the check on column 4 below relies
    // on.
    EXPECT_EQ(ZR3SetSamplerLevel(handle, sampler, 16), 0);
    EXPECT_EQ(ZR3SetSamplerLevel(handle, sampler, -1), 0);
    EXPECT_EQ(ZR3SetSamplerLevel(handle, sampler, 8), 1);
    EXPECT_EQ(OrderColumns()[0], column(4));  // kept
    EXPECT_EQ(ZR3SetSamplerLevel(handle, sampler, 7), 1);
    EXPECT_EQ(OrderColumns(), (std::vector<int>{-1, -1, -1, -1}));
}

TEST_F(TileSamplerTest, MissesAreCachedAndEarlierSpacesWin)
{
    float h = 0;
    EXPECT_EQ(ZR3SampleHeight(handle, sampler, 7.05, 46.05, 1, &h), 0);  // no level yet
    ASSERT_EQ(ZR3SetSamplerLevel(handle, sampler, 8), 1);
    // With no space listed the call returns before the cache is used, so this miss is not
    // remembered and the same position gives a height further down.
    EXPECT_EQ(ZR3SampleHeight(handle, sampler, 7.05, 46.05, 1, &h), 0);  // no space yet
    int first = AddPackage(Ramp("A", 500, {{8, TileStorage::Loose, 5}}));
    int second = AddPackage(Ramp("B", 1500, {{8, TileStorage::LevelContainer, 5}}));
    EXPECT_EQ(ZR3AddSamplerSpace(handle, sampler, first), 1);  // already there
    // Number 7 is within the table's capacity but holds no space.
    EXPECT_EQ(ZR3AddSamplerSpace(handle, sampler, 7), 0);
    EXPECT_EQ(Sampler().SpaceCount(), 2);
    EXPECT_NEAR(Height(7.05, 46.05), 500 + 2000 * 0.05 + 1000 * 0.05, 1e-3);

    EXPECT_FALSE(HasHeight(8.5, 46.05));  // no space covers it
    EXPECT_EQ(Sampler().Slot(Sampler().Order()[0]).source, -1);
    EXPECT_FALSE(HasHeight(8.5, 46.052));  // the same tile, answered from the cache
    // The miss took the front, which moved the tile of the first space to position 1.
    EXPECT_EQ(Sampler().Order()[1] >= 0 ? Sampler().Slot(Sampler().Order()[1]).source : -2, first);
    // Longitude 180 and latitude 90.5 yield no height; neither position is one the sampler
    // answers.
    EXPECT_FALSE(HasHeight(180.0, 46.0));
    EXPECT_FALSE(HasHeight(0.0, 90.5));

    ASSERT_EQ(ZR3DelSpace(handle, first), 1);  // its tiles leave the cache
    for (int i = 0; i < TileSampler::kSlots; ++i) {
        int slot = Sampler().Order()[i];
        if (slot >= 0) {
            EXPECT_NE(Sampler().Slot(slot).source, first);
        }
    }
    // The same position now falls to the second space: 1500 + 100 + 50 = 1650.
    EXPECT_NEAR(Height(7.05, 46.05), 1500 + 2000 * 0.05 + 1000 * 0.05, 1e-3);
    // Starts at a value that neither call should leave behind, so both writes show.
    int id = 5;
    EXPECT_EQ(Sampler().GetSpace(0, &id), 1);
    EXPECT_EQ(id, second);
    EXPECT_EQ(Sampler().GetSpace(1, &id), 0);
    EXPECT_EQ(id, -1);
}

TEST_F(TileSamplerTest, BadTileFilesGiveNoHeightAndNothingWorse)
{
    int space = AddPackage(Ramp("Z", 500, {{8, TileStorage::Loose, 3}}));
    ASSERT_EQ(ZR3SetSamplerLevel(handle, sampler, 8), 1);
    std::string path;
    std::string entry;
    int x = 0;
    int y = 0;
    ASSERT_TRUE(TileFromLonLat(7.05, 46.05, 8, &x, &y));
    // Loose storage keeps each tile in a file of its own, so path is the tile itself and can be
    // overwritten or removed.
    ASSERT_TRUE(BuildTileFileNames(*static_cast<TerrainEngine*>(handle)->GetSpace(space), 8, x, y, &path, &entry, false));
    ASSERT_TRUE(WriteFile(path, {'Z', 'R', 0, 1, 0xFF, 0xFF, 0xFF, 0x7F}));
    EXPECT_FALSE(HasHeight(7.05, 46.05));
    ASSERT_TRUE(TileFromLonLat(7.01, 46.01, 8, &x, &y));
    BuildTileFileNames(*static_cast<TerrainEngine*>(handle)->GetSpace(space), 8, x, y, &path, &entry, false);
    std::filesystem::remove(path);
    // The file is gone but its space still claims the tile, so the load ends with no bytes and no
    // height.
    EXPECT_FALSE(HasHeight(7.01, 46.01));
    // Two failed loads must not spoil an intact tile of the same space.
    EXPECT_TRUE(HasHeight(7.09, 46.09));
}

}  // namespace
