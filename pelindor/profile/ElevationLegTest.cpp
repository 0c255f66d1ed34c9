#include "pelindor/profile/ElevationLeg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pelindor/aerodata/ReferenceToolTestSupport.h"
#include "pelindor/profile/ElevationComposer.h"
#include "pelindor/terrain/ElevationSampler.h"
#include "pelindor/terrain/ElevationVector.h"
#include "pelindor/terrain/EsriGridTestSupport.h"
#include "pelindor/terrain/TerrainFoldersTestSupport.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/eventloop/BaseEventLoop.h"

namespace {

// The equator is a row of the level 8 grid and a great circle, so a leg laid
// along it runs through the row's nodes and nowhere else.
TEST(ElevationLegGridTest, HeightsOfALegAlongAGridRowAreGDALsAtTheNodes)
{
    SKIP_WITHOUT_TOOL("gdallocationinfo");
    BaseEventLoop::mainLoop();
    TemporaryDevice device;
    BaseAutoreleasePool pool;
    TerrainFoldersTestSupport folders;
    const double area[4] = {10.0, -0.3, 10.6, 0.3};
    const PackageSpec layout = TerrainFoldersTestSupport::elevationPackage(
        "ROW", area, GaussianSurface(150, {{10.2, 0.0, 900, 0.05}, {10.15, -0.02, 500, 0.02}}));
    folders.install(layout);
    BaseRef<ElevationSampler> sampler = adoptRef(new ElevationSampler(1));
    EsriGrid grid;
    const std::string path = folders.privateFolder() + "/row.asc";
    ASSERT_TRUE(EsriGrid::write(layout, area, path, &grid));
    ASSERT_EQ(grid.latitudeOf(112), 0.0);

    // 64 node steps (10.5 NM): 1024 values, one sample each, node j at value 16 j.
    constexpr int kFirstColumn = 40, kSteps = 64;
    BaseRef<ElevationLeg> leg = adoptRef(new ElevationLeg(sampler.get(), nullptr, nullptr));
    BaseString* none = BaseString::fromLiteral("");
    leg->setWaypoints(makeElevationWaypoint(none, grid.longitudeOf(kFirstColumn), 0, 0, 4),
                      makeElevationWaypoint(none, grid.longitudeOf(kFirstColumn + kSteps), 0, 0, 4));
    ElevationVector* heights = leg->vector();
    ASSERT_EQ(heights->samplesCount(), 1024);
    ASSERT_FALSE(heights->missingElevationData());

    std::vector<std::string> nodes;
    for (int j = 0; j < kSteps; ++j)
        nodes.push_back(std::to_string(grid.longitudeOf(kFirstColumn + j)) + " 0");  // nearest node's cell
    const std::vector<std::string> gdal = runReferenceTool("gdallocationinfo -valonly -geoloc '" + path + "'", nodes);
    ASSERT_EQ(gdal.size(), nodes.size());
    for (int j = 0; j < kSteps; ++j) {
        // Value 16 j is what the strip draws from fraction (16 j + 1/2) / 1023 on.
        const float shown = heights->valueAt(static_cast<float>((16 * j + 0.5) / 1023));
        // Within a centimetre: the package's tiles hold the heights to a few
        // millimetres on the bump's steepest stretch; a sample off by one
        // along the leg would be metres out.
        EXPECT_NEAR(shown, std::stod(gdal[j]), 0.01) << "node " << j;
    }
}

}  // namespace
