#include "platform/graphics/CGPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

TEST(CGPathTest, BoundingBoxOfACircleLeavesOutTheControlPoints)
{
    CGMutablePathRef path = CGPathCreateMutable();
    CGPathAddEllipseInRect(path, nullptr, CGRectMake(10, 20, 40, 40));
    const CGRect box = CGPathGetPathBoundingBox(path);
    EXPECT_NEAR(box.origin.x, 10, 0.01);
    EXPECT_NEAR(box.origin.y, 20, 0.01);
    EXPECT_NEAR(box.size.width, 40, 0.01);
    EXPECT_NEAR(box.size.height, 40, 0.01);
    CGPathRelease(path);
    EXPECT_TRUE(CGRectIsEmpty(CGPathGetPathBoundingBox(nullptr)));
}

TEST(CGPathTest, ContainmentFollowsTheFillRule)
{
    CGMutablePathRef path = CGPathCreateMutable();
    CGPathAddRect(path, nullptr, CGRectMake(0, 0, 10, 10));
    CGPathAddRect(path, nullptr, CGRectMake(2, 2, 6, 6));
    EXPECT_TRUE(CGPathContainsPoint(path, nullptr, {5, 5}, false));
    EXPECT_FALSE(CGPathContainsPoint(path, nullptr, {5, 5}, true));
    EXPECT_TRUE(CGPathContainsPoint(path, nullptr, {1, 1}, true));
    EXPECT_FALSE(CGPathContainsPoint(path, nullptr, {11, 5}, false));
    const CGAffineTransform shift = CGAffineTransformMakeTranslation(100, 0);
    EXPECT_TRUE(CGPathContainsPoint(path, &shift, {101, 1}, false));
    CGPathRelease(path);
}

TEST(CGPathTest, ArcsTurnByTheirDirection)
{
    struct Case {
        bool clockwise;
        CGPoint inside, outside;
    };
    // From angle 0 to π/2: the short way round counterclockwise (quarter in
    // +x +y), the long way clockwise (three quarters).
    for (const Case c : {Case{false, {5, 5}, {-5, -5}}, Case{true, {-5, -5}, {5, 5}}}) {
        CGMutablePathRef path = CGPathCreateMutable();
        CGPathMoveToPoint(path, nullptr, 0, 0);
        CGPathAddArc(path, nullptr, 0, 0, 10, 0, std::numbers::pi / 2, c.clockwise);
        CGPathCloseSubpath(path);
        EXPECT_TRUE(CGPathContainsPoint(path, nullptr, c.inside, false)) << c.clockwise;
        EXPECT_FALSE(CGPathContainsPoint(path, nullptr, c.outside, false)) << c.clockwise;
        CGPathRelease(path);
    }
}

TEST(CGPathTest, ArcJoinsTheOpenSubpathWithALine)
{
    CGMutablePathRef path = CGPathCreateMutable();
    CGPathMoveToPoint(path, nullptr, -20, 0);
    CGPathAddArc(path, nullptr, 0, 0, 5, 0, std::numbers::pi, false);
    ASSERT_GE(path->elements().size(), 3u);
    EXPECT_EQ(path->elements()[1].kind, CGPath::Kind::line);
    EXPECT_NEAR(CGPathGetCurrentPoint(path).x, -5, 1e-9);
    CGPathRelease(path);
}

TEST(CGPathTest, ArcsWhoseNumbersAreNotFiniteAddNothing)
{
    const CGFloat nan = std::nan(""), infinity = INFINITY;
    const struct {
        CGFloat radius, start, end;
    } cases[] = {{10, nan, 1}, {10, 0, infinity}, {nan, 0, 1}, {infinity, 0, 1}};
    for (const auto& c : cases) {
        CGMutablePathRef path = CGPathCreateMutable();
        CGPathMoveToPoint(path, nullptr, 1, 2);
        CGPathAddArc(path, nullptr, 0, 0, c.radius, c.start, c.end, false);
        EXPECT_EQ(path->elements().size(), 1u);
        EXPECT_NEAR(CGPathGetCurrentPoint(path).x, 1, 1e-9);
        CGPathRelease(path);
    }
}

} // namespace
