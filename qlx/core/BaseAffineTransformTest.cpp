/*
 * Checks the transform functions against matrices and points worked out by hand: identity,
 * rotation, composition, and the order in which rotation and translation act. Results that pass
 * through sine and cosine are compared within a tolerance, the others mostly exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "qlx/core/BaseAffineTransform.h"

namespace {

// The cosine of 90 degrees comes out near 6e-17 in doubles, not 0, so rotated values cannot be
// compared exactly.
constexpr double tolerance = 1e-12;

void expectTransform(const BaseAffineTransform& t, const BaseAffineTransform& expected)
{
    EXPECT_NEAR(t.a, expected.a, tolerance);
    EXPECT_NEAR(t.b, expected.b, tolerance);
    EXPECT_NEAR(t.c, expected.c, tolerance);
    EXPECT_NEAR(t.d, expected.d, tolerance);
    EXPECT_NEAR(t.tx, expected.tx, tolerance);
    EXPECT_NEAR(t.ty, expected.ty, tolerance);
}

TEST(BaseAffineTransformTest, Identity)
{
    // Filled with 9s so that an entry left unset would show.
    BaseAffineTransform t {9, 9, 9, 9, 9, 9};
    affineTransformIdentity(t);
    expectTransform(t, {1, 0, 0, 1, 0, 0});
    BasePoint p {3.5, -2};
    // The same point is input and result, which also covers mapping in place.
    affineTransformApply(p, t, p);
    EXPECT_EQ(p.x, 3.5);
    EXPECT_EQ(p.y, -2);
}

TEST(BaseAffineTransformTest, RotationsOfTheIdentity)
{
    // Sine and cosine of 45 degrees.
    const double h = std::sqrt(0.5);
    struct Case {
        double angle;
        BaseAffineTransform expected;
        BasePoint from;
        BasePoint to;
    };
    // Each case gives the angle, the matrix it makes from the identity, and one point with its
    // image. At 90 degrees (1, 0) goes to (0, 1), which fixes the direction of turning.
    const std::vector<Case> cases = {
        {90, {0, -1, 1, 0, 0, 0}, {1, 0}, {0, 1}},
        {-90, {0, 1, -1, 0, 0, 0}, {0, 1}, {1, 0}},
        {180, {-1, 0, 0, -1, 0, 0}, {2, 3}, {-2, -3}},
        {45, {h, -h, h, h, 0, 0}, {1, 0}, {h, h}},
        {360, {1, 0, 0, 1, 0, 0}, {4, 5}, {4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        BaseAffineTransform t;
        affineTransformIdentity(t);
        affineTransformRotate(t, c.angle);
        expectTransform(t, c.expected);
        BasePoint p;
        affineTransformApply(p, t, c.from);
        EXPECT_NEAR(p.x, c.to.x, tolerance);
        EXPECT_NEAR(p.y, c.to.y, tolerance);
    }
}

TEST(BaseAffineTransformTest, RotationsCompose)
{
    BaseAffineTransform twice, once;
    affineTransformIdentity(twice);
    affineTransformRotate(twice, 30);
    // Turns by 30 and 60 must add up to one of 90.
    affineTransformRotate(twice, 60);
    affineTransformIdentity(once);
    affineTransformRotate(once, 90);
    expectTransform(twice, once);
}

TEST(BaseAffineTransformTest, TranslationAppliesBeforeTheTransform)
{
    BaseAffineTransform t;
    affineTransformIdentity(t);
    affineTransformTranslate(t, 5, 7);
    BasePoint p;
    affineTransformApply(p, t, {1, 1});
    // Only small whole numbers are added and multiplied, so equality is exact.
    EXPECT_EQ(p.x, 6);
    EXPECT_EQ(p.y, 8);

    // Rotate by 90 degrees, then translate: (1, 1) moves to (6, 8) first and
    // is then turned to (-8, 6).
    affineTransformIdentity(t);
    affineTransformRotate(t, 90);
    affineTransformTranslate(t, 5, 7);
    expectTransform(t, {0, -1, 1, 0, -7, 5});
    affineTransformApply(p, t, {1, 1});
    EXPECT_NEAR(p.x, -8, tolerance);
    EXPECT_NEAR(p.y, 6, tolerance);
}

TEST(BaseAffineTransformTest, RotatingByZeroChangesNothing)
{
    // No entry is 0 or 1 and all differ, so a swapped or altered one is noticed.
    BaseAffineTransform t {1.25, -2, 0.5, 3, 10, -4};
    affineTransformRotate(t, 0);
    EXPECT_EQ(t.a, 1.25);
    EXPECT_EQ(t.b, -2);
    EXPECT_EQ(t.c, 0.5);
    EXPECT_EQ(t.d, 3);
    EXPECT_EQ(t.tx, 10);
    EXPECT_EQ(t.ty, -4);

    // A general transform rotated by 90: the columns turn.
    affineTransformRotate(t, 90);
    // With cosine 0 and sine 1, the new a is the old b (-2) and the new b is the old a negated
    // (-1.25); c and d follow the same pattern, and the translation stays.
    expectTransform(t, {-2, -1.25, 3, -0.5, 10, -4});
}

}  // namespace
