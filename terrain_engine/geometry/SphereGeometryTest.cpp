/*
 * Pins the sphere and plane helpers to values that can be worked out by hand, then clips a range
 * of triangles against one rectangle. The clipping cases build their input with Make, check the
 * fan's counts and sources, and compare positions through Points. One ClipOutput is reused from
 * case to case, so it describes the latest call only. ASSERT_TRUE guards the calls whose output is
 * read next, ending the test before stale values are checked.
 */
#include <gtest/gtest.h>

#include <set>

#include "terrain_engine/geometry/SphereGeometry.h"

namespace {

TEST(SphereGeometry, DestinationDistanceAndBearing)
{
    double lon = 0;
    double lat = 0;
    // One degree east of 179.5 is 180.5, which must come back wrapped to -179.5.
    ASSERT_TRUE(GeoDestination(179.5, 0, 90, kMetresPerDegree, &lon, &lat));
    EXPECT_NEAR(lon, -179.5, 1e-9);
    EXPECT_NEAR(lat, 0, 1e-9);
    ASSERT_TRUE(GeoDestination(7, 46, 45, 100000, &lon, &lat));
    EXPECT_NEAR(lon, 7.92652, 1e-5);
    EXPECT_NEAR(lat, 46.63250, 1e-5);
    EXPECT_FALSE(GeoDestination(7, 46, 45, 100000, nullptr, &lat));

    EXPECT_NEAR(GreatCircleDistance(0, 0, 10, 0), 10 * kMetresPerDegree, 1e-6);
    // Due south, due east, an oblique course, and two coincident points, whose bearing is expected
    // to be 0.
    struct { double lon1, lat1, lon2, lat2, bearing; } bearings[] = {
        {5, 5, 5, -5, 180}, {0, 0, 10, 0, 90}, {7, 46, 8, 47, 34.18007}, {3, 4, 3, 4, 0}};
    for (auto c : bearings)
        EXPECT_NEAR(InitialBearing(c.lon1, c.lat1, c.lon2, c.lat2), c.bearing, 1e-5);
}

TEST(SphereGeometry, AnglesRoundingAndVectors)
{
    // 10 - 350 is -340, and one step of 360 makes it 20. A difference of exactly 180 keeps its
    // sign.
    EXPECT_FLOAT_EQ(AngleDifference(10, 350), 20);
    EXPECT_FLOAT_EQ(AngleDifference(350, 10), -20);
    EXPECT_FLOAT_EQ(AngleDifference(180, 0), 180);
    EXPECT_EQ(RoundHalfAway(2.5), 3);
    // Adding 0.5 and taking the floor would give -2 here; halves must move away from zero on both
    // sides.
    EXPECT_EQ(RoundHalfAway(-2.5), -3);
    EXPECT_EQ(RoundHalfAway(-2.4), -2);
    float zero[3] = {0, 0, 0};
    NormalizeVector(zero);
    EXPECT_FLOAT_EQ(zero[2], 1);
    float a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 1, 0}, n[3];
    TriangleNormal(a, b, c, n);
    EXPECT_FLOAT_EQ(n[2], 1);
    float down[3] = {0, 0, -1};
    // Three equal points span no area. The expected z is that of the points themselves, not the +1
    // that NormalizeVector gives a zero vector.
    TriangleNormal(down, down, down, n);
    EXPECT_FLOAT_EQ(n[2], -1);
    EXPECT_FLOAT_EQ(PlaneInterpolate(0, 0, 1, 1, 1, 2, 2, 2, 6, 5, 5), 3);  // collinear: the mean
    // The three points lie on z = x + 2y, so (0.5, 0.5) gives 0.5 + 1 = 1.5.
    EXPECT_FLOAT_EQ(PlaneInterpolate(0, 0, 0, 1, 0, 1, 0, 1, 2, 0.5f, 0.5f), 1.5f);
    const float square[] = {0, 0, 4, 0, 4, 4, 0, 4, 0, 0};
    EXPECT_TRUE(PointInPolygon(2, 2, 5, square, 2));
    EXPECT_FALSE(PointInPolygon(5, 2, 5, square, 2));
}

TEST(SphereGeometry, SegmentIntersectionCarriesThePayload)
{
    const float a0[] = {0, 0, 10}, a1[] = {4, 4, 20};
    const float b0[] = {0, 2}, b1[] = {4, 2};
    float result[3];
    // A is crossed halfway, so the payload is 10 + 0.5 * (20 - 10) = 15.
    ASSERT_TRUE(SegmentIntersection(a0, a1, b0, b1, result, 1, false));
    EXPECT_FLOAT_EQ(result[0], 2);
    EXPECT_FLOAT_EQ(result[1], 2);
    EXPECT_FLOAT_EQ(result[2], 15);
    const float c0[] = {0, 0}, c1[] = {0, 4};
    EXPECT_FALSE(SegmentIntersection(a0, a1, c0, c1, result, 1, false));  // only at A's start
    EXPECT_TRUE(SegmentIntersection(a0, a1, c0, c1, result, 1, true));
    const float p0[] = {0, 1}, p1[] = {4, 5};
    EXPECT_FALSE(SegmentIntersection(a0, a1, p0, p1, result, 0, true));  // parallel
}

struct Triangle {
    float positions[3][3];
    float payloads[3][3];
};

// The heights 1, 2 and 3 differ by vertex so that an interpolated z shows which vertices it came
// from.
Triangle Make(float x0, float y0, float x1, float y1, float x2, float y2)
{
    Triangle t{{{x0, y0, 1}, {x1, y1, 2}, {x2, y2, 3}}, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}};
    return t;
}

// Entries 3 and 4 of a vertex are x and y. A set ignores where the fan starts and which way it
// runs, but it also merges duplicates, so it cannot replace a check of vertexCount.
std::set<std::pair<float, float>> Points(const ClipOutput& out)
{
    std::set<std::pair<float, float>> points;
    for (int i = 0; i < out.vertexCount; ++i)
        points.insert({out.vertices[i][3], out.vertices[i][4]});
    return points;
}

TEST(ClipTriangleToRect, CasesByHowTheTriangleMeetsTheRectangle)
{
    const float rect[4] = {0, 0, 10, 10};
    ClipOutput out;

    Triangle inside = Make(1, 1, 5, 1, 1, 5);
    ASSERT_TRUE(ClipTriangleToRect(inside.payloads, inside.positions, rect, &out));
    EXPECT_EQ(out.vertexCount, 3);
    EXPECT_EQ(out.sources[2], 2);

    // The long edge lies on x + y = 50 and the corner (10, 10) sums to only 20, so the whole
    // rectangle is covered and the fan consists of its four corners.
    Triangle covering = Make(-50, -50, 100, -50, -50, 100);
    ASSERT_TRUE(ClipTriangleToRect(covering.payloads, covering.positions, rect, &out));
    EXPECT_EQ(out.vertexCount, 4);
    EXPECT_EQ(out.triangleCount, 2);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(out.sources[i], -1);
    EXPECT_EQ(Points(out), (std::set<std::pair<float, float>>{{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    // A corner's height comes from the triangle's plane: z = 1 + (x + 50) / 150 + 2 (y + 50) / 150.
    for (int i = 0; i < 4; ++i) {
        float x = out.vertices[i][3], y = out.vertices[i][4];
        EXPECT_NEAR(out.vertices[i][5], 1 + (x + 50) / 150 + 2 * (y + 50) / 150, 1e-5);
    }

    // The edges leaving (5, 5) cross x = 10 at y = 4.5 and y = 5.5, which with the vertex itself
    // makes one triangle.
    Triangle oneInOneSide = Make(5, 5, 15, 4, 15, 6);
    ASSERT_TRUE(ClipTriangleToRect(oneInOneSide.payloads, oneInOneSide.positions, rect, &out));
    EXPECT_EQ(out.vertexCount, 3);
    EXPECT_EQ(out.triangleCount, 1);
    EXPECT_EQ(out.sources[0], 0);

    // The edges leave at (10, 6) and (6, 10). The far edge, x + y = 28, passes beyond (10, 10), so
    // that corner joins the fan as a fourth vertex.
    Triangle oneInTwoSides = Make(5, 5, 20, 8, 8, 20);
    ASSERT_TRUE(ClipTriangleToRect(oneInTwoSides.payloads, oneInTwoSides.positions, rect, &out));
    EXPECT_EQ(out.vertexCount, 4);
    EXPECT_EQ(out.triangleCount, 2);
    EXPECT_TRUE(Points(out).count({10, 10}));

    Triangle clockwise = Make(5, 5, 8, 20, 20, 8);
    // The same triangle with its last two vertices swapped; a second output keeps the previous
    // result for comparison.
    ClipOutput twin;
    ASSERT_TRUE(ClipTriangleToRect(clockwise.payloads, clockwise.positions, rect, &twin));
    EXPECT_EQ(Points(twin), Points(out));
    EXPECT_EQ(twin.sources[0], 0);

    Triangle outside = Make(11, -5, 20, -5, 20, 15);  // bounding boxes overlap, shapes do not
    EXPECT_FALSE(ClipTriangleToRect(outside.payloads, outside.positions, rect, &out));
    Triangle far = Make(20, 20, 30, 20, 20, 30);
    EXPECT_FALSE(ClipTriangleToRect(far.payloads, far.positions, rect, &out));
}

}  // namespace
