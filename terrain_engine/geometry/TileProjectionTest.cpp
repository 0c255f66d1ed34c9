/*
 * Checks the view-volume tests with matrices simple enough to read the clip coordinates straight
 * from the input. Single points cover the margins, the outcodes and w = 0; groups of four corners
 * cover the shape tests. Matrices are column-major, so elements 12 to 14 are the translation.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "terrain_engine/geometry/TileProjection.h"

namespace {

// Used as both matrices, it leaves a point's coordinates as they are, with w = 1.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

TEST(TileProjection, TopoPointsKeepASideMarginButNoDepthMargin)
{
    // 1.05 passes in x, where the limit is 1.1, but fails in z, where it is 1. A z of exactly -1
    // still counts as inside.
    struct Case {
        float x, y, z;
        bool inside;
    } cases[] = {{1.05f, 0, 0, true}, {1.2f, 0, 0, false}, {0, -1.09f, 0, true}, {0, 0, 1.05f, false},
                 {0, 0, -1.0f, true}};
    for (const Case& c : cases) {
        const float point[3] = {c.x, c.y, c.z};
        float clip[4];
        EXPECT_EQ(ProjectTopoPoint(kIdentity, kIdentity, point, clip), c.inside) << c.x << " " << c.y << " " << c.z;
        EXPECT_FLOAT_EQ(clip[0], c.x);
        EXPECT_FLOAT_EQ(clip[3], 1.0f);
    }
}

TEST(TileProjection, OutcodesAndTheVanishingW)
{
    unsigned char codes[6];
    // x = 2 sets the code for x > 1 and z = -3 the one for z < -1; the others stay clear.
    const float right[3] = {2, 0, -3};
    EXPECT_FALSE(ProjectPoint(kIdentity, kIdentity, right, codes));
    const unsigned char expected[6] = {0, 1, 0, 0, 1, 0};
    EXPECT_EQ(std::memcmp(codes, expected, 6), 0);

    float flatten[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};  // w = 0 everywhere
    const float origin[3] = {0, 0, 0};
    EXPECT_FALSE(ProjectPoint(flatten, kIdentity, origin, codes));
    const unsigned char vanished[6] = {1, 1, 1, 1, 1, 0};
    EXPECT_EQ(std::memcmp(codes, vanished, 6), 0);
    float clip[4];
    EXPECT_FALSE(ProjectTopoPoint(flatten, kIdentity, origin, clip));
}

TEST(TileProjection, ShapesBehindTheEyeOrBeyondOnePlaneAreHidden)
{
    // Eye looks down -z: points with positive z are behind it.
    const float behind[4][3] = {{-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f}};
    // These corners are within the volume's bounds on each axis, so it is the eye test alone that
    // hides them.
    EXPECT_FALSE(AreCornersVisible(kIdentity, kIdentity, behind, 4));
    // No corner is inside, but two lie beyond the left plane and two beyond the right, so no code
    // is shared.
    const float straddling[4][3] = {{-3, -0.5f, -0.5f}, {3, -0.5f, -0.5f}, {3, 0.5f, -0.5f}, {-3, 0.5f, -0.5f}};
    EXPECT_TRUE(AreCornersVisible(kIdentity, kIdentity, straddling, 4));
    // Each x is below -1, so the corners share the left outcode.
    const float beyondLeft[4][3] = {{-3, -0.5f, -0.5f}, {-2, -0.5f, -0.5f}, {-2, 0.5f, -0.5f}, {-3, 0.5f, -0.5f}};
    EXPECT_FALSE(AreCornersVisible(kIdentity, kIdentity, beyondLeft, 4));

    EXPECT_TRUE(IsFlatRectVisible(kIdentity, kIdentity, 5, 5));  // covers the screen
    // Element 13 moves the rectangle up by 4; its y then runs from 3 to 5, wholly above the top
    // edge at 1.
    float shifted[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 4, 0, 1};
    EXPECT_FALSE(IsFlatRectVisible(kIdentity, shifted, 1, 1));
    const float front[3] = {0, 0, -1};
    EXPECT_TRUE(IsInFrontOfCamera(kIdentity, front));
    // A depth of exactly 0 counts as in front.
    const float atEye[3] = {0, 0, 0};
    EXPECT_TRUE(IsInFrontOfCamera(kIdentity, atEye));
    const float back[3] = {0, 0, 1};
    EXPECT_FALSE(IsInFrontOfCamera(kIdentity, back));
}

}  // namespace
