/*
 * Compares point queries with surfaces whose heights are known by formula, held in generated
 * packages that the fixture puts into the terrain folders. A sampler knows only the files present
 * when it loads, so packages have to be in place before the constructor or reload runs. openSpace
 * and openSpaces are also called directly on engines made by the test, where the spaces left open
 * can be counted. One test runs point queries, profile passes and reloads on three threads against
 * a single sampler.
 */
#include "pelindor/terrain/ElevationSampler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <random>
#include <thread>

#include "pelindor/terrain/ElevationVector.h"
#include "pelindor/terrain/TerrainFoldersTestSupport.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/testing/BaseStringText.h"

namespace {

constexpr float kNone = ElevationSampler::kNoElevation;

// West, south, east, north in degrees: the distributions below take longitudes from elements 0 and
// 2, latitudes from 1 and 3.
const double kArea[4] = {7.0, 46.0, 7.2, 46.2};
const std::vector<Bump> kBumps = {{7.1, 46.1, 1200, 0.02}, {7.03, 46.17, 800, 0.03}};

class ElevationSamplerTest : public ::testing::Test {
protected:
    static BaseRef<ElevationSampler> loadedSampler() { return adoptRef(new ElevationSampler(1)); }

    BaseAutoreleasePool pool;
    // Declared after the pool and so destroyed before it; samplers that are locals of a test are
    // gone before either.
    TerrainFoldersTestSupport folders;
};

TEST_F(ElevationSamplerTest, AnswersTheSurfaceWithinTheGridsInterpolationError)
{
    PackageSpec layout = TerrainFoldersTestSupport::elevationPackage("GAUSS", kArea, GaussianSurface(300, kBumps));
    folders.install(layout);
    BaseRef<ElevationSampler> sampler = loadedSampler();

    // Bilinear interpolation cannot follow a curved surface exactly, so the bound is derived from
    // the bumps; the flat packages further down get by with 1e-3.
    const double tolerance = TerrainFoldersTestSupport::interpolationTolerance(kBumps);
    // The fixed seed repeats the same positions on every run, so a failure can be reproduced.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> longitude(kArea[0], kArea[2]), latitude(kArea[1], kArea[3]);
    for (int i = 0; i < 300; ++i) {
        const double lon = longitude(random), lat = latitude(random);
        // The argument orders differ: elevationAt takes latitude first, surface takes longitude
        // first.
        EXPECT_NEAR(sampler->elevationAt(lat, lon), layout.surface(lon, lat), tolerance) << lon << ", " << lat;
    }
    // The peaks themselves, where the curvature is highest.
    for (const Bump& bump : kBumps)
        EXPECT_NEAR(sampler->elevationAt(bump.lat, bump.lon), layout.surface(bump.lon, bump.lat), tolerance);

    // Outside every tile of the package, and off the grid altogether.
    const struct {
        // The first four points leave the area to the west, south, north and east in turn. The
        // last two have a latitude beyond 90 and a longitude beyond 180.
        double latitude, longitude;
    } outside[] = {{46.1, 6.5}, {45.5, 7.1}, {47.0, 7.1}, {46.1, 8.0}, {-30, 150}, {91, 7.1}, {46.1, 181}};
    for (const auto& point : outside)
        EXPECT_EQ(sampler->elevationAt(point.latitude, point.longitude), kNone) << point.latitude << ", " << point.longitude;
}

TEST_F(ElevationSamplerTest, WithoutPackagesOrUnloadedEveryQueryAnswersNoElevation)
{
    // Loaded with 0 there is no engine and samplerIds_ is empty, so elevationAt has to return
    // before it indexes a bank.
    ElevationSampler empty(0);
    EXPECT_EQ(empty.elevationAt(46.1, 7.1), kNone);
    // Here the engine and its 16 samplers exist but have no space to read, so the answer comes
    // from ZR3SampleHeight failing.
    BaseRef<ElevationSampler> none = loadedSampler();
    EXPECT_EQ(none->elevationAt(46.1, 7.1), kNone);
    EXPECT_EQ(none->elevationAt(0, 0), kNone);

    // With both slopes zero the surface is 250 m everywhere, which interpolation reproduces up to
    // the stored precision.
    folders.install(TerrainFoldersTestSupport::elevationPackage("FLAT", kArea, RampSurface(250, 7, 46, 0, 0)));
    EXPECT_EQ(none->elevationAt(46.1, 7.1), kNone);  // installed, not yet reloaded
    none->reload();
    EXPECT_NEAR(none->elevationAt(46.1, 7.1), 250, 1e-3);
    none->unload();
    EXPECT_EQ(none->elevationAt(46.1, 7.1), kNone);
    none->unload();  // twice is harmless
    // This works only because unload also cleared the id lists; ids kept from the deleted engine
    // would otherwise be mixed with the new ones.
    none->reload();
    EXPECT_NEAR(none->elevationAt(46.1, 7.1), 250, 1e-3);
}

TEST_F(ElevationSamplerTest, ReloadOpensAddedPackagesAndClosesDeletedOnes)
{
    // The areas lie a degree apart, so a height at one probe can only come from its own package.
    const double west[4] = {7.0, 46.0, 7.1, 46.1};
    const double east[4] = {8.0, 46.0, 8.1, 46.1};
    PackageSpec first = TerrainFoldersTestSupport::elevationPackage("WEST", west, RampSurface(400, 7, 46, 0, 0));
    PackageSpec second = TerrainFoldersTestSupport::elevationPackage("EAST", east, RampSurface(900, 8, 46, 0, 0));
    folders.install(first);
    BaseRef<ElevationSampler> sampler = loadedSampler();
    EXPECT_NEAR(sampler->elevationAt(46.05, 7.05), 400, 1e-3);
    EXPECT_EQ(sampler->elevationAt(46.05, 8.05), kNone);

    // Both changes are made while the sampler is loaded and take effect together, as reload lists
    // the folders afresh and sizes the new engine by that count.
    folders.install(second);
    folders.remove(first);
    sampler->reload();
    EXPECT_EQ(sampler->elevationAt(46.05, 7.05), kNone);
    EXPECT_NEAR(sampler->elevationAt(46.05, 8.05), 900, 1e-3);
}

// Which files are kept: only those with elevation levels, a 3D package only
// with its integrity word intact; the others go and the rest still open.
TEST_F(ElevationSamplerTest, OpenSpaceKeepsOnlyReadablePackagesWithElevation)
{
    const double area[4] = {7.0, 46.0, 7.1, 46.1};
    PackageSpec plain = TerrainFoldersTestSupport::elevationPackage("PLAIN", area, RampSurface(100, 7, 46, 0, 0));
    PackageSpec threeD = TerrainFoldersTestSupport::elevationPackage("SOLID", area, RampSurface(100, 7, 46, 0, 0));
    threeD.threeD = true;
    const std::string plainHeader = folders.install(plain);
    const std::string threeDHeader = folders.install(threeD);

    // XOR with a nonzero constant changes the byte whatever its value. The second seek is needed
    // because get moved the position past the byte, and because a file stream must be repositioned
    // between reading and writing.
    auto flipLastByte = [](const std::string& path) {
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekg(-1, std::ios::end);
        char last = 0;
        file.get(last);
        file.seekp(-1, std::ios::end);
        file.put(static_cast<char>(last ^ 0x5A));
    };
    const std::string brokenPlain = folders.privateFolder() + "/PLAIN_BAD.zr3";
    const std::string broken3D = folders.privateFolder() + "/SOLID_BAD.zr3";
    std::filesystem::copy_file(plainHeader, brokenPlain);
    std::filesystem::copy_file(threeDHeader, broken3D);
    flipLastByte(brokenPlain);
    flipLastByte(broken3D);

    HeaderSpec textureOnly;
    LayerSpec layer;
    // Texture is the only data flag set, so the header is well formed but gives openSpace no
    // elevation to find.
    layer.flags[8] = kDataTexture;
    layer.rects.push_back({0, 1, 0, 1});
    layer.overall = layer.rects.back();
    textureOnly.layers.push_back(layer);
    const std::string noElevation = folders.privateFolder() + "/TEX.zr3";
    ASSERT_TRUE(WriteFile(noElevation, WriteSpaceHeader(textureOnly)));
    const std::string garbage = folders.privateFolder() + "/JUNK.zr3";
    ASSERT_TRUE(WriteFile(garbage, std::vector<uint8_t>(64, 0xEE)));

    const struct {
        std::string path;
        bool opened;
    } cases[] = {
        {plainHeader, true},
        {threeDHeader, true},
        {brokenPlain, true},  // an elevation package is opened without the integrity check
        {broken3D, false},
        {noElevation, false},
        {garbage, false},
        {folders.privateFolder() + "/MISSING.zr3", false},
    };
    for (const auto& c : cases) {
        // A new engine for each case, so the spaces counted below are those of this file alone.
        ZR3Handle engine = ZR3NewEngine(4, 0, 1, 0);
        BaseNumber* id = ElevationSampler::openSpace(baseString(c.path), engine);
        EXPECT_EQ(id != nullptr, c.opened) << c.path;
        int next = -1, space = -1;
        int open = 0;
        // Counts what is still open. A 3D package is opened, closed and opened again, so a first
        // space left behind would make this 2.
        while (ZR3NextSpace(engine, &next, &space))
            ++open;
        EXPECT_EQ(open, c.opened ? 1 : 0) << c.path << ": a refused file is closed again";
        if (id) {
            int flags = 0;
            EXPECT_EQ(ZR3GetSpaceFlags(engine, id->intValue(), &flags), 1);
        }
        ZR3DelEngine(engine);
    }

    ZR3Handle engine = ZR3NewEngine(4, 0, 1, 0);
    BaseArray* paths = new (0) BaseArray();
    // Refused and accepted files alternate: openSpaces passes on a null for each refused one, and
    // the count of 2 shows that it leaves no entry. The ids keep the order of the paths, PLAIN
    // before SOLID.
    for (const std::string& path : {garbage, plainHeader, noElevation, threeDHeader})
        paths->addObject(baseString(path));
    BaseArray* ids = ElevationSampler::openSpaces(paths, engine);
    ASSERT_EQ(ids->count(), 2u);
    szrSpaceInfo info {};
    ASSERT_EQ(ZR3GetSpaceInfo(engine, static_cast<BaseNumber*>(ids->objectAtIndex(0))->intValue(), &info), 1);
    EXPECT_STREQ(info.shortName, "PLAIN");
    ASSERT_EQ(ZR3GetSpaceInfo(engine, static_cast<BaseNumber*>(ids->objectAtIndex(1))->intValue(), &info), 1);
    EXPECT_STREQ(info.shortName, "SOLID");
    ZR3DelEngine(engine);
}

// The 3D packages are handed to the engine sampler first, so where both kinds
// cover a place the 3D package answers; elsewhere each answers its own area.
TEST_F(ElevationSamplerTest, ThreeDPackagesServeHeightsAheadOfElevationPackages)
{
    // Longitude 7.05 lies in both areas, 7.25 only in the wider one.
    const double shared[4] = {7.0, 46.0, 7.1, 46.1};
    const double wider[4] = {7.0, 46.0, 7.3, 46.1};
    PackageSpec threeD = TerrainFoldersTestSupport::elevationPackage("AAA3D", shared, RampSurface(1500, 7, 46, 0, 0));
    threeD.threeD = true;
    folders.install(threeD);
    // Named to sort first, so that only the folder order can put the 3D package ahead.
    folders.install(TerrainFoldersTestSupport::elevationPackage("AAA", wider, RampSurface(700, 7, 46, 0, 0)));
    BaseRef<ElevationSampler> sampler = loadedSampler();
    // 700 here would mean that reload had added the elevation spaces before the 3D ones.
    EXPECT_NEAR(sampler->elevationAt(46.05, 7.05), 1500, 1e-3);
    EXPECT_NEAR(sampler->elevationAt(46.05, 7.25), 700, 1e-3);
}

// Reloads on one thread while profile passes and point queries run on
// others: no query sees the engine freed or half built, so every answer is
// the package's.
TEST_F(ElevationSamplerTest, ReloadWhileProfilesAndPointQueriesRunIsClean)
{
    const double area[4] = {7.0, 46.0, 7.2, 46.2};
    PackageSpec layout = TerrainFoldersTestSupport::elevationPackage("BUSY", area, RampSurface(1000, 7, 46, 0, 2000));
    folders.install(layout);
    BaseRef<ElevationSampler> sampler = loadedSampler();

    std::atomic<bool> reloading {true};
    std::atomic<int> wrongPoints {0}, wrongProfiles {0}, points {0}, profiles {0};
    // The minimum of 50 rounds makes the thread do work even if all the reloads end before it
    // starts. Latitudes run from 46.01 to just under 46.19, inside the package, so a kNoElevation
    // answer counts as wrong.
    std::thread queries([&] {
        for (int i = 0; reloading || i < 50; ++i, ++points) {
            const double lat = 46.01 + 0.18 * (i % 97) / 97.0;
            if (std::fabs(sampler->elevationAt(lat, 7.1) - layout.surface(7.1, lat)) > 0.01)
                ++wrongPoints;
        }
    });
    std::thread profileThread([&] {
        BaseAutoreleasePool threadPool;
        // loadValues holds the sampler's lock for the whole pass, so a reload waits until the
        // profile is complete.
        BaseRef<ElevationVector> vector = adoptRef(new ElevationVector(sampler));
        for (int i = 0; reloading || i < 3; ++i, ++profiles) {
            // A different segment each time, so that every call samples.
            vector->loadValues(7.05 + 0.001 * (i % 50), 46.02, 7.05, 46.18);
            // The ramp is 1000 m at latitude 46 and rises 2000 m per degree, so the northern end
            // at 46.18 nears 1360 m; a maximum under 1300 means that heights there were lost.
            if (vector->missingElevationData() || vector->maxElevation() < 1300)
                ++wrongProfiles;
        }
    });
    for (int i = 0; i < 20; ++i)
        sampler->reload();
    // Has to come before the joins, since both loops run on while it is true. The counters are
    // read only once the threads have ended.
    reloading = false;
    queries.join();
    profileThread.join();
    EXPECT_EQ(wrongPoints, 0) << "of " << points;
    EXPECT_EQ(wrongProfiles, 0) << "of " << profiles;
}

TEST_F(ElevationSamplerTest, SharedSamplerIsOneObject)
{
    // No package is installed here, so only the identity of the object is checked, not its
    // heights.
    ElevationSampler* shared = ElevationSampler::sharedSampler();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(ElevationSampler::sharedSampler(), shared);
}

}  // namespace
