/*
 * Checks marker placement, ordering, overlap, texture reuse and the engine calls for marker sets.
 * The camera stands at (7, 46), 1000 m up and level, and Away puts markers at a known bearing and
 * distance from it, so pole heights and overlaps can be worked out by hand. Markers are looked up
 * by id, since scans move them between slots.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "terrain_engine/engine/TerrainEngineInterface.h"
#include "terrain_engine/geometry/SphereGeometry.h"
#include "terrain_engine/markers/TopoSet.h"
#include "terrain_engine/texture/CZRList.h"

namespace {

const uint8_t kPixels[64 * 32 * 4] = {};

// A GL perspective: 60 degrees high, square, from 1 m to 1000 km.
std::vector<float> Perspective()
{
    // 1 / tan(30 degrees), from half the height angle, is about 1.73; the -1 below makes clip w
    // the distance ahead of the eye.
    const float f = 1.0f / std::tan(30.0f * 3.14159265f / 180.0f), n = 1.0f, fa = 1.0e6f;
    return {f, 0, 0, 0, 0, f, 0, 0, 0, 0, (fa + n) / (n - fa), -1, 0, 0, 2 * fa * n / (n - fa), 0};
}

// A point distance metres from (7, 46) on a bearing.
void Away(double bearing, double distance, double* lon, double* lat)
{
    GeoDestination(7.0, 46.0, bearing, distance, lon, lat);
}

// The returned camera points into projection, so the vector must outlive it.
TopoCamera Camera(const std::vector<float>& projection, double heading = 0)
{
    return {7.0, 46.0, 1000.0, heading, 0.0, 0.0, 1000, 1000, projection.data(), nullptr};
}

TEST(TopoSet, PolesRiseWithDistanceAndImportance)
{
    // Declared before the set, so the set's destructor can still reach it.
    CZRList pool;
    TopoSet set(8, &pool);
    // Expected heights: 10 percent of 10 km is 1000, 2 percent is 200, 50 m below the camera plus
    // 10 percent of 100 m is 60, and a bare 10 is raised to 25.
    struct Case {
        double distance, alt;
        int priority;
        float pole;
    } cases[] = {{10000, 1000, 0, 1000}, {10000, 1000, 1, 200}, {100, 950, 0, 60}, {100, 1000, 0, 25}};
    std::vector<int> ids;
    for (const Case& c : cases) {
        double lon, lat;
        Away(0, c.distance, &lon, &lat);
        ids.push_back(set.NewTopo(lon, lat, c.alt, c.priority));
    }
    std::vector<float> projection = Perspective();
    // No marker has an image here; the pole height is set before that makes Compute skip the rest.
    ASSERT_EQ(set.Compute(Camera(projection)), 1);
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_NEAR(set.Find(ids[i])->poleHeight, cases[i].pole, 0.5f) << i;
    TopoCamera empty = Camera(projection);
    empty.width = 0;
    EXPECT_EQ(set.Compute(empty), 0);
}

TEST(TopoSet, ListsBackToFrontOnceScansHaveSortedIt)
{
    CZRList pool;
    TopoSet set(5, &pool);
    double lon, lat;
    Away(0, 5000, &lon, &lat);
    for (int priority : {2, 0, 1})
        set.NewTopo(lon, lat, 1000, priority);
    Away(0, 9000, &lon, &lat);
    const int far = set.NewTopo(lon, lat, 1000, 1);
    std::vector<float> projection = Perspective();
    // One call moves a marker up by at most a single slot, so several are needed before the list
    // is sorted.
    for (int frame = 0; frame < 6; ++frame)
        set.Compute(Camera(projection));
    std::vector<std::pair<int, int>> listed;
    szrTopo record;
    int cursor = -1;
    while (set.GetList(&record, &cursor))
        listed.emplace_back(record.priority, record.id);
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_EQ(listed[0].first, 2);
    EXPECT_EQ(listed[1], std::make_pair(1, far));  // the farther of equal priority first
    EXPECT_EQ(listed[2].first, 1);
    EXPECT_EQ(listed[3].first, 0);
}

TEST(TopoSet, OverlappingLabelsHideAndFadeAndSideMarkersKeepTheirFade)
{
    CZRList pool;
    TopoSet set(4, &pool);
    double lon, lat;
    Away(0, 10000, &lon, &lat);
    const int front = set.NewTopo(lon, lat, 1000, 0);
    // At 10.1 km, 0.05 degrees is about 9 m sideways, far less than a 60 pixel label covers.
    Away(0.05, 10100, &lon, &lat);
    const int behind = set.NewTopo(lon, lat, 1000, 0);  // as important, but farther
    // One degree past the 85 degree limit, so the marker is never projected.
    Away(86, 10000, &lon, &lat);
    const int side = set.NewTopo(lon, lat, 1000, 0);
    for (int id : {front, behind, side})
        ASSERT_EQ(set.DefTopo(id, 64, 32, 3, kPixels, 60, 30), 1);
    std::vector<float> projection = Perspective();
    for (int frame = 0; frame < 3; ++frame)
        set.Compute(Camera(projection));
    const TopoMarker* a = set.Find(front);
    const TopoMarker* b = set.Find(behind);
    ASSERT_TRUE(a->visible && a->inView);
    EXPECT_EQ(a->right - a->left, 60);
    EXPECT_EQ(a->fade, 3);
    EXPECT_TRUE(b->visible);
    EXPECT_TRUE(b->hidden);
    // Already 0, fade cannot drop further for a hidden label.
    EXPECT_EQ(b->fade, 0);
    EXPECT_FALSE(set.Find(side)->visible);
    EXPECT_EQ(set.Find(side)->fade, 0);

    // Turned away, the front label vanishes at once; its record carries no quad.
    set.Compute(Camera(projection, 180));
    EXPECT_FALSE(set.Find(front)->visible);
    EXPECT_EQ(set.Find(front)->fade, 3);  // behind the camera: fade kept until seen again
}

TEST(TopoSet, RedefiningAnImageRefillsOrHandsItsTextureBack)
{
    CZRList pool;
    TopoSet set(2, &pool);
    const int id = set.NewTopo(7.0, 46.1, 0, 0);
    ASSERT_EQ(set.DefTopo(id, 64, 32, 3, kPixels, 60, 30), 1);
    // Plays the renderer, which gets a pointer to glName in its record.
    const_cast<TopoMarker*>(set.Find(id))->glName = 77;
    ASSERT_EQ(set.DefTopo(id, 64, 32, 3, kPixels, 50, 30), 1);
    EXPECT_EQ(set.Find(id)->pixelsChanged, 1);
    EXPECT_EQ(set.Find(id)->glName, 77u);
    ASSERT_EQ(set.DefTopo(id, 128, 32, 3, kPixels, 100, 30), 1);
    EXPECT_EQ(set.Find(id)->glName, 0u);
    ASSERT_EQ(pool.Count(), 1);
    EXPECT_EQ(pool.Head()->item, 77);
    // The pool key keeps the old width 64, not the 128 just defined.
    EXPECT_EQ(pool.Head()->key[0], 64);
    EXPECT_EQ(set.DefTopo(id, 0, 32, 3, kPixels, 1, 1), 0);
    EXPECT_EQ(set.DefTopo(id + 1000, 64, 32, 3, kPixels, 1, 1), 0);
    EXPECT_EQ(set.DelTopo(id), 1);
    // The first delete reset the id to -1, so it is no longer found.
    EXPECT_EQ(set.DelTopo(id), 0);
}

TEST(TopoSet, EngineTablesOfSetsAndCapacities)
{
    ZR3Handle engine = ZR3NewEngine(1, 0, 0, 2);
    // The engine call is expected to refuse sizes outside 1 to 250, where the constructor would
    // clamp them.
    EXPECT_EQ(ZR3NewTopoSet(engine, 300), -1);
    EXPECT_EQ(ZR3NewTopoSet(engine, 0), -1);
    const int set = ZR3NewTopoSet(engine, 250);
    ASSERT_EQ(set, 0);
    int created = 0;
    while (ZR3NewTopo(engine, set, 7, 46, 0, 0) != -1)
        ++created;
    EXPECT_EQ(created, 250);
    EXPECT_EQ(ZR3NewTopo(nullptr, set, 7, 46, 0, 0), -1);
    EXPECT_EQ(ZR3DelTopoSet(engine, set), 1);
    EXPECT_EQ(ZR3DelTopoSet(engine, set), 0);
    ZR3DelEngine(engine);
}

}  // namespace
