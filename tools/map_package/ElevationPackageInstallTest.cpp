// The whole way of an elevation package: terrain files of an analytic
// surface, wrapped by the tool as an ".epk", unpacked as an installed
// package into the private folder, answer the surface's heights through the
// elevation sampler; deleting the package again silences them.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "pelindor/store/MapPackage.h"
#include "pelindor/terrain/ElevationSampler.h"
#include "pelindor/terrain/TerrainFoldersTestSupport.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/testing/BaseStringText.h"
#include "tools/map_package/PackageOutput.h"
#include "tools/map_package/TerrainWrapper.h"

namespace {

const double kArea[4] = {7.0, 46.0, 7.2, 46.2};
const std::vector<Bump> kBumps = {{7.08, 46.12, 1500, 0.025}};

}  // namespace

TEST(ElevationPackageInstall, AnUnpackedElevationPackageAnswersTheSurfaceUntilItIsDeleted)
{
    BaseAutoreleasePool pool;
    TerrainFoldersTestSupport folders;
    TemporaryFolder scratch {"pelindor-epk"};

    const PackageSpec layout = TerrainFoldersTestSupport::elevationPackage("ALPS", kArea, GaussianSurface(400, kBumps));
    std::filesystem::create_directories(scratch.file("terrain"));
    ASSERT_FALSE(WritePackage(scratch.file("terrain"), layout).empty());
    const PackagePlan plan = TerrainWrapper::wrap(scratch.file("terrain"), TerrainWrapper::Kind::Elevation, "alps");
    ASSERT_FALSE(plan.files.empty());
    std::string error;
    ASSERT_TRUE(PackageOutput::write(plan, scratch.path(), error)) << error;

    // Installed as the store installs it: under the private folder, into the
    // package's main folder, which is the elevation folder.
    BaseRef<MapPackage> installer = adoptRef(new MapPackage());
    installer->setRootFolder(baseString(folders.privateFolder()));
    installer->setDatabasePath(baseString(folders.privateFolder() + "/" + MapPackage::kDatabaseName));
    installer->install(baseString(scratch.file(plan.fileName)));
    ASSERT_NE(installer->mainPackage(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(scratch.file(plan.fileName))) << "a complete install removes the package";
    EXPECT_TRUE(std::filesystem::exists(folders.elevationFolder() + "/ALPS.zr3"));

    BaseRef<ElevationSampler> sampler = adoptRef(new ElevationSampler(1));
    const double tolerance = TerrainFoldersTestSupport::interpolationTolerance(kBumps);
    std::mt19937 random(5);
    std::uniform_real_distribution<double> longitude(kArea[0], kArea[2]), latitude(kArea[1], kArea[3]);
    for (int i = 0; i < 200; ++i) {
        const double lon = longitude(random), lat = latitude(random);
        EXPECT_NEAR(sampler->elevationAt(lat, lon), layout.surface(lon, lat), tolerance) << lon << ", " << lat;
    }
    EXPECT_NEAR(sampler->elevationAt(kBumps[0].lat, kBumps[0].lon), 1900, tolerance);
    EXPECT_EQ(sampler->elevationAt(46.1, 6.5), ElevationSampler::kNoElevation);

    installer->deletePackage(installer->mainPackage(), installer->subPackage());
    EXPECT_FALSE(std::filesystem::exists(folders.elevationFolder() + "/ALPS.zr3"));
    sampler->reload();
    EXPECT_EQ(sampler->elevationAt(kBumps[0].lat, kBumps[0].lon), ElevationSampler::kNoElevation);
}
