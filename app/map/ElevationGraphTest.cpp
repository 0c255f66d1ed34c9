#include "app/map/ElevationGraph.h"

#include <gtest/gtest.h>

#include "app/instruments/InstrumentTestSupport.h"
#include "app/map/TerrainLayer.h"
#include "app/sensors/SensorsGeodesy.h"
#include "app/terrain/ElevationManager.h"
#include "app/testing/SnapshotFolder.h"
#include "pelindor/terrain/TerrainFoldersTestSupport.h"
#include "platform/graphics/CGPath.h"
#include "platform/ui/CALayer.h"

namespace {

// The shared elevation manager over a ramp rising to the north-east, the
// test's own sensors flying over it.
class ElevationGraphTest : public InstrumentTest {
protected:
    static constexpr double kArea[4] = {6.4, 46.3, 7.2, 46.9};

    ElevationGraphTest()
    {
        layout = TerrainFoldersTestSupport::elevationPackage("GRAPH", kArea, RampSurface(200, 6.4, 46.3, 1500, 1000));
        folders.install(layout);
        ElevationManager::sharedManager()->reload();
    }
    ~ElevationGraphTest() override { ElevationManager::sharedManager()->unloadPackages(); }

    TerrainFoldersTestSupport folders;
    PackageSpec layout;
};

TEST_F(ElevationGraphTest, SamplesTheTerrainFromAMileBehindToTheDistanceAhead)
{
    ScriptedFix fix;
    fix.latitude = 46.5;
    fix.longitude = 6.8;
    fix.course = 0;
    fix.altitude = 1500;
    fly(fix);
    ElevationGraph graph(*manager());
    graph.refresh();
    // Ten nautical miles due north, sampled at 21 points a mile: each value
    // the highest of its stretch of the ramp.
    // The points ahead and behind come from the sensors' own geodesy: within
    // a fraction of a percent of the distance the graph measures.
    EXPECT_NEAR(graph.distanceInNM(), 10, 0.03);
    EXPECT_FALSE(graph.missingElevationData());
    const double start = 46.5 - 1852.0 / 111195, end = 46.5 + 9 * 1852.0 / 111195;
    const double rise = 1000 * (end - start) / 1024 * 2 + 0.05;
    for (int i : {0, 100, 511, 1000}) {
        const double latitude = start + (end - start) * i / 1024.0;
        EXPECT_NEAR(graph.elevationValues()[i], layout.surface(6.8, latitude), rise) << i;
    }
    EXPECT_NEAR(graph.maxElevation(), layout.surface(6.8, end), 2 * rise);
    EXPECT_FLOAT_EQ(graph.currentElevation(), 1500);

    // Off the package: no data there, drawn at 0.
    graph.loadValuesFromLon(7.1, 46.8, 7.5, 47.1);
    EXPECT_TRUE(graph.missingElevationData());
    EXPECT_EQ(graph.elevationValues().back(), 0);
    // Lengths are limited to 1 ... 500 NM.
    graph.loadValuesFromLon(6.8, 46.5, 6.8, 46.5);
    EXPECT_EQ(graph.distanceInNM(), 1);
}

TEST_F(ElevationGraphTest, TheAircraftSitsANauticalMileInAndNeverOnTheBottomEdge)
{
    ScriptedFix fix;
    fix.latitude = 46.4;
    fix.longitude = 6.5;
    fix.altitude = 0;
    fly(fix);
    ElevationGraph graph(*manager());
    graph.refresh();
    CGPoint at {};
    graph.aircraftImageForRect(CGRectMake(0, 0, 220, 200), &at);
    EXPECT_NEAR(at.x, 220.0 / 11, 0.06);
    EXPECT_DOUBLE_EQ(at.x, 220.0 / (graph.distanceInNM() + 1));
    EXPECT_DOUBLE_EQ(at.y, 197);

    // Highest terrain t: the top at max(t, altitude) / 0.75.
    fix.altitude = 3000;
    fly(fix);
    graph.refresh();
    graph.aircraftImageForRect(CGRectMake(0, 0, 220, 200), &at);
    EXPECT_NEAR(at.y, 200 - 3000 * 200 / (3000 / 0.75), 1e-6);
}

TEST_F(ElevationGraphTest, TheOutlineStandsOnTheBottomEdgeAndIsEmptyWithoutHeights)
{
    ElevationGraph graph(*manager());
    CGPathRef none = graph.newTerrainPathForRect(CGRectMake(0, 0, 200, 200));
    EXPECT_TRUE(CGPathIsEmpty(none));
    CGPathRelease(none);

    graph.loadValuesFromLon(6.5, 46.4, 7.0, 46.8);
    CGPathRef outline = graph.newTerrainPathForRect(CGRectMake(0, 0, 200, 200), 0);
    const CGRect box = CGPathGetPathBoundingBox(outline);
    EXPECT_DOUBLE_EQ(box.origin.x, 0);
    EXPECT_DOUBLE_EQ(box.origin.y + box.size.height, 200);
    EXPECT_DOUBLE_EQ(box.size.width, 215);
    // The highest terrain reaches three quarters of the height.
    EXPECT_NEAR(box.origin.y, 50, 0.5);
    CGPathRelease(outline);
}

// The 3D view's profile box drawn alone, for a person to look at.
TEST_F(ElevationGraphTest, SnapshotOfTheProfileBox)
{
    ScriptedFix fix;
    fix.latitude = 46.4;
    fix.longitude = 6.5;
    fix.course = 45;
    fix.altitude = 2400;
    fly(fix);
    Ref<TerrainLayer> box = TerrainLayer::TerrainLayerWithHeight(200, 200, *manager());
    auto holder = makeRef<UIView>(CGRectMake(0, 0, 200, 200));
    holder->setBackgroundColor(UIColor::colorWithRed(0.3, 0.45, 0.6, 1));
    box->setPosition(CGPointMake(0, 200));
    holder->layer()->addSublayer(Ref<CALayer>(box.get()));
    std::unique_ptr<TestBitmap> picture = SnapshotFolder::write(holder.get(), "terrain-layer-box.png", 1);
    ASSERT_TRUE(picture);
    const PixelProbe p = picture->pixels();
    // The fill is light near the bottom in the middle; above the terrain the box is dark.
    const Rgba ground = p.at(100, 190), sky = p.at(100, 30);
    EXPECT_GT(ground.r + ground.g + ground.b, sky.r + sky.g + sky.b + 60) << ground << " " << sky;
}

}  // namespace
