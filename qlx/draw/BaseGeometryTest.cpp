/*
 * Pins down the geometry functions where shapes touch, overlap or miss each other narrowly. Inputs
 * are small literal coordinates, so results can be compared exactly and followed by hand.
 */
#include "qlx/draw/BaseGeometry.h"

#include <gtest/gtest.h>

namespace {

TEST(BaseGeometryTest, RectanglesCountTheirEdgesAsTheFunctionsSay)
{
    const BaseRect r{0, 0, 10, 10};
    EXPECT_TRUE(rectContainsPoint(r, {10, 10}));
    EXPECT_TRUE(rectContainsPoint(r, {0, 5}));
    EXPECT_FALSE(rectContainsPoint(r, {10.01, 5}));
    EXPECT_FALSE(rectIntersectsRect(r, {10, 0, 5, 5})) << "touching along an edge";
    EXPECT_TRUE(rectIntersectsRect(r, {9.5, 9.5, 5, 5}));
    EXPECT_TRUE(rectContainsRect(r, {0, 0, 10, 10}));
    // The height fits, but 1 + 10 = 11 passes the right edge.
    EXPECT_FALSE(rectContainsRect(r, {1, 1, 10, 1}));
    const BaseRect inset = rectInset(r, 2, 3);
    EXPECT_EQ(inset.x, 2);
    EXPECT_EQ(inset.y, 3);
    EXPECT_EQ(inset.width, 6);
    EXPECT_EQ(inset.height, 4);
    EXPECT_TRUE(pointsEqual({1, 2}, {1, 2}));
    EXPECT_FALSE(pointsEqual({1, 2}, {1, 2.0000001}));
}

TEST(BaseGeometryTest, SegmentIntersections)
{
    struct Case {
        const char* what;
        BaseSegment s, t;
        bool expected;
    };
    // The segments meeting at (5, 5) give u = 1 and v = 0, so both limits must be inclusive. For
    // the pair that lies apart u is 2.5, beyond the end of the first segment.
    const Case cases[] = {
        {"crossing", {0, 0, 10, 10}, {0, 10, 10, 0}, true},
        {"meeting at an end", {0, 0, 5, 5}, {5, 5, 10, 0}, true},
        {"collinear overlapping", {0, 0, 10, 0}, {5, 0, 15, 0}, false},
        {"parallel", {0, 0, 10, 0}, {0, 1, 10, 1}, false},
        {"apart", {0, 0, 1, 1}, {5, 0, 6, -1}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(segmentsIntersect(c.s, c.t), c.expected) << c.what;
}

TEST(BaseGeometryTest, SegmentAgainstRectangle)
{
    const BaseRect r{0, 0, 10, 10};
    EXPECT_TRUE(segmentIntersectsRect({-5, 5, 5, 5}, r)) << "through the left edge";
    // Crosses no edge, so only the check of both end points can find it.
    EXPECT_TRUE(segmentIntersectsRect({2, 2, 8, 8}, r)) << "wholly inside";
    EXPECT_FALSE(segmentIntersectsRect({11, 0, 20, 10}, r));
}

TEST(BaseGeometryTest, PointInPolygonUsesEvenOddWithHalfOpenEdges)
{
    // Four corners as x, y pairs; the count passed below is of corners, not of numbers.
    const double square[] = {0, 0, 10, 0, 10, 10, 0, 10};
    EXPECT_FALSE(pointInPolygon(square, 0, 5, 5));
    EXPECT_FALSE(pointInPolygon(nullptr, 4, 5, 5));
    EXPECT_TRUE(pointInPolygon(square, 4, 5, 5));
    // At y 0 only the right side lies beyond x 5, one crossing; at y 10 no side matches.
    EXPECT_TRUE(pointInPolygon(square, 4, 5, 0)) << "edge of smaller y";
    EXPECT_FALSE(pointInPolygon(square, 4, 5, 10)) << "edge of larger y";
    EXPECT_FALSE(pointInPolygon(square, 4, 15, 5));
}

} // namespace
